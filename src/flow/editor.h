// The stage editor screen (--edit FILE): the stage field as in play with the layout
// being made, a cursor cell, the current kind and a few lines of text. Like the other
// screens it writes sprite slots and reads the tick's input: the arrows from pad 0, the
// other keys, the clicks and the mouse's moves from the typed-event queue
// (input_set_typing must be on). A click on the palette in the paddle's lane picks the
// kind. F5 plays the stage with the real rules (the speeds of
// stage 1) through a game flow of its own, and comes back when the stage ends or on
// Escape.
#pragma once

#include "flow/editor_model.h"
#include "flow/gameflow.h"
#include "flow/stage_set.h"
#include "render/display.h"

#include <array>
#include <string>

constexpr const char* EDITOR_FONT_PATH = "data/editor00.png";
constexpr int IMAGE_EDITOR_FONT = 2;  // image-bank slot of the editor's letters
constexpr int EDIT_NOTICE_SIZE = 120;

// How the editor speaks of the stage it keeps: the desktop's words name the file and the
// keys that save it; a platform that keeps the stage elsewhere (the page) has its own.
struct EditorWords {
  const char* name;      // on the status line before the kind; none: the file's name
  const char* new_file;  // the notice over a stage that no save has made yet
};
constexpr EditorWords EDITOR_FILE_WORDS{nullptr, "NEW FILE: CTRL-S CREATES IT"};

struct Editor {
  Display* display;   // not owned
  EditorModel model;
  std::string path;   // the layout file; created by the first save when missing
  std::string name;   // what the status line calls the stage
  std::array<char, EDIT_NOTICE_SIZE> notice;  // "" when there is none
  int warned;         // 1 while the notice is the unsaved-changes warning
  int show_code;      // 1: the stage code is shown under the notice
  int painting;       // while a mouse button is held: 1 places, 2 clears, 0 neither
  int ticks;
  int quit;           // 1 once the player has left the editor
  Stage* field;       // owned; the layout as blocks, for drawing
  GameFlow* play;     // owned; the F5 run, none while editing
  StageSet play_set;  // the one stage the F5 run plays
  std::string stage_picture;  // stage 1's picture, behind the field
  int keeping;                 // 1 while the platform copies a save to lasting storage
  StageLayout keeping_layout;  // what that save wrote
};

// Opens path: a missing file gives an empty stage and a notice that the first save
// creates it; a file that is not in the standard form is read as the loader reads it,
// with a notice that saving rewrites it. Returns none, with one line in error, when
// the file is there but cannot be read, or memory is short. Loads the sheet, stage 1's
// picture and the editor's letters into display. words: how the stage is spoken of.
Editor* editor_create(Display* display, const std::string& path, std::string* error,
                      const EditorWords& words = EDITOR_FILE_WORDS);
void editor_destroy(Editor* editor);  // accepts none; stops an F5 run's music
// Puts layout in place of the stage being made as one change, which Undo takes back and
// which is unsaved until Ctrl+S: a stage from a link or a picked file, opened over the
// player's own without losing it. notice says where it came from ("" for none).
void editor_replace_layout(Editor* editor, const StageLayout& layout, const char* notice);
// One tick, right after input_poll. Returns 0 once the player has quit the editor.
int editor_tick(Editor* editor);
// Call after each poll while the game stands paused (only the F5 run pauses): the close
// button, SIGTERM and the quit keys still reach the editor, and are answered as
// editor_tick answers them (the run ends; a close asks to quit). Returns 1 when one was
// answered, and the pause must end; 0 when the poll held none of them.
int editor_paused_tick(Editor* editor);
// A held mouse button or finger no longer paints: its let-go may never arrive (a pause,
// a focus loss, a new window). Accepts none.
void editor_end_drag(Editor* editor);
// Writes the layout to the file in the standard form through the atomic writer (a
// symbolic link stays one and its target gets the layout). Returns 1 on success; on
// failure the reason is the notice, one line goes to standard error, and the file is
// as it was. In the browser the layout counts as saved (and SAVED is shown) only once
// the platform has kept it (platform/platform.h); until then the notice says SAVING.
int editor_save(Editor* editor);
