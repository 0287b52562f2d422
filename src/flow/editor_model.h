// The stage editor's rules over plain data: the layout being made, the cursor, the
// current kind, undo and redo, what is saved and the two-press Escape. No SDL, no files;
// the editor screen (flow/editor.h) feeds it keys and clicks and draws it.
#pragma once

#include "stage/layout_text.h"

#include <array>
#include <cstdint>

constexpr int EDIT_UNDO_STEPS = 128;  // changes that can be taken back, oldest dropped first

enum EditEscape { EDIT_ESCAPE_QUIT, EDIT_ESCAPE_WARN };

struct EditorModel {
  StageLayout layout;
  StageLayout saved;    // what the file holds (or an empty stage for a new file)
  int column;           // cursor: 0 the right-hand column, as the file's lines
  int cell;             // cursor: 0 the top cell
  int kind;             // 1..9, placed by a click or a digit key
  int escape_armed;     // 1 after an Escape that warned about unsaved changes
  int step_pending;     // 1 when the next change starts an undo step of its own
  std::array<StageLayout, EDIT_UNDO_STEPS> undo;  // ring of layouts before each change
  std::array<StageLayout, EDIT_UNDO_STEPS> redo;  // ring of layouts taken back
  int undo_top;         // next free entry of undo
  int undo_count;
  int redo_top;
  int redo_count;
};

// A model for the layout the file held: cursor at the top right, kind 1, nothing to undo.
void edit_start(EditorModel* model, const StageLayout& layout);
// Puts kind (0 clears) in one cell. starts_step 1 begins an undo step, which the first
// change then opens even when this cell already held kind (a drag that starts on a
// block of its own kind); 0 joins the step begun before (a drag paints as one step).
// Returns 1 when the cell changed. Any change clears the redo list and the armed Escape.
int edit_set(EditorModel* model, int column, int cell, int kind, int starts_step);
// Puts a whole layout in place of the one being made, as one undo step (a stage opened
// from a link or a file over the player's own). Returns 1 when anything changed.
int edit_replace(EditorModel* model, const StageLayout& layout);
// Takes the latest change back (or puts the latest taken back again); 0 when none.
int edit_undo(EditorModel* model);
int edit_redo(EditorModel* model);
// Moves the cursor by whole cells, stopping at the field's edges.
void edit_move(EditorModel* model, int columns, int cells);
// Nonzero while the layout differs from the saved one.
int edit_unsaved(const EditorModel* model);
// The layout was written to the file: it is now the saved one.
void edit_mark_saved(EditorModel* model);
// What an Escape does: quit when nothing is unsaved or when the previous Escape already
// warned; otherwise warn and arm the next one.
EditEscape edit_escape(EditorModel* model);
// Any other key or click disarms the Escape warning.
void edit_disarm(EditorModel* model);
