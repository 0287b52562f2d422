// The stage editor driven by SDL events as a player makes them: keys and clicks go
// through input_poll into editor_tick, and what it saves is read back by the loader.
#include "flow/editor.h"
#include "flow/editor_text.h"
#include "app/run_switch.h"
#include "input/input.h"
#include "stage/stage.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The frame point in the middle of a layout cell (column 0 the right-hand one).
struct Point {
  int x, y;
};
Point middle_of(int column, int cell) { return {408 - 16 * column, 8 + 32 * cell + 16}; }

class EditorSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    input_open();
    input_set_typing(1);
  }
  void TearDown() override {
    editor_destroy(editor_);
    input_set_typing(0);
    input_close();
    display_destroy(display_);
  }
  void open(const std::string& path, const EditorWords& words = EDITOR_FILE_WORDS) {
    std::string error;
    editor_ = editor_create(display_, path, &error, words);
    ASSERT_NE(editor_, nullptr) << error;
  }
  // One tick with the events pushed since the last one.
  int tick() {
    input_poll();
    return editor_tick(editor_);
  }
  void key(SDLKey sym, int mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = static_cast<SDLMod>(mod);
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  void mouse(Uint8 type, Uint8 button, Point p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<Uint16>(p.x);
      e.motion.y = static_cast<Uint16>(p.y);
    } else {
      e.button.button = button;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<Uint16>(p.x);
      e.button.y = static_cast<Uint16>(p.y);
    }
    SDL_PushEvent(&e);
  }
  int at(int column, int cell) const { return editor_->model.layout.cells[column][cell]; }

  SdlSession sdl_;
  TempWorkDir dir_;
  Display* display_ = nullptr;
  Editor* editor_ = nullptr;
};

}  // namespace

TEST_F(EditorSession, PlaceClearPaintUndoRedoSaveAndLoadBack) {
  open("mine.dat");
  EXPECT_NE(std::string(editor_->notice.data()).find("CREATES"), std::string::npos);

  key(SDLK_3);  // kind 3 under the cursor, the top right cell
  ASSERT_EQ(tick(), 1);
  EXPECT_EQ(at(0, 0), 3);
  key(SDLK_DOWN);  // the landscape arrows: down the field
  key(SDLK_LEFT);  // away from the right-hand column
  tick();
  key(SDLK_KP7);
  tick();
  EXPECT_EQ(at(1, 1), 7);
  EXPECT_EQ(editor_->model.kind, 7);

  // A click places the current kind; a drag paints every cell it passes, as one step.
  mouse(SDL_MOUSEMOTION, 0, middle_of(5, 2));
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, middle_of(5, 2));
  tick();
  for (int column = 6; column <= 9; ++column) {
    mouse(SDL_MOUSEMOTION, 0, middle_of(column, 2));
    tick();
  }
  mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, middle_of(9, 2));
  mouse(SDL_MOUSEMOTION, 0, middle_of(12, 2));  // no button held: nothing painted
  tick();
  for (int column = 5; column <= 9; ++column) EXPECT_EQ(at(column, 2), 7) << column;
  EXPECT_EQ(at(12, 2), 0);

  // The right button clears, and a right drag clears as it goes.
  mouse(SDL_MOUSEMOTION, 0, middle_of(9, 2));
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, middle_of(9, 2));
  tick();
  mouse(SDL_MOUSEMOTION, 0, middle_of(8, 2));
  mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, middle_of(8, 2));
  tick();
  EXPECT_EQ(at(9, 2), 0);
  EXPECT_EQ(at(8, 2), 0);
  EXPECT_EQ(at(7, 2), 7);

  // Delete, Backspace and 0 clear the cursor's cell (the right-drag left it at (8, 2)).
  key(SDLK_RIGHT);
  tick();
  key(SDLK_0);
  tick();
  EXPECT_EQ(at(7, 2), 0);

  // Undo takes back one step at a time: the 0, the right drag, the whole left drag.
  key(SDLK_z, KMOD_LCTRL);
  key(SDLK_z, KMOD_LCTRL);
  key(SDLK_z, KMOD_LCTRL);
  tick();
  for (int column = 5; column <= 9; ++column) EXPECT_EQ(at(column, 2), 0) << column;
  EXPECT_EQ(at(1, 1), 7);
  key(SDLK_y, KMOD_RCTRL);
  tick();
  for (int column = 5; column <= 9; ++column) EXPECT_EQ(at(column, 2), 7) << column;
  EXPECT_NE(edit_unsaved(&editor_->model), 0);

  key(SDLK_s, KMOD_LCTRL);
  tick();
  EXPECT_EQ(edit_unsaved(&editor_->model), 0);
  EXPECT_STREQ(editor_->notice.data(), "SAVED");

  const std::string text = read_file("mine.dat");
  EXPECT_EQ(text.substr(0, 18), "30000000\n07000000\n");
  EXPECT_EQ(text.size(), 24u * 9u);
  // The loader builds from the file exactly the blocks the editor showed.
  auto loaded = std::make_unique<Stage>();
  auto shown = std::make_unique<Stage>();
  stage_load_layout(loaded.get(), "mine.dat");
  stage_fill_layout(shown.get(), editor_->model.layout);
  ASSERT_EQ(loaded->block_count, 7);
  ASSERT_EQ(loaded->block_count, shown->block_count);
  for (int k = 0; k < loaded->block_count; ++k) {
    EXPECT_EQ(loaded->blocks[k].x, shown->blocks[k].x);
    EXPECT_EQ(loaded->blocks[k].y, shown->blocks[k].y);
    EXPECT_EQ(loaded->blocks[k].kind, shown->blocks[k].kind);
  }

  // Opened again, the file is the same stage, standard, nothing unsaved.
  editor_destroy(editor_);
  editor_ = nullptr;
  open("mine.dat");
  EXPECT_STREQ(editor_->notice.data(), "");
  EXPECT_EQ(at(7, 2), 7);
  EXPECT_EQ(tick(), 1);
  key(SDLK_ESCAPE);
  EXPECT_EQ(tick(), 0) << "nothing unsaved: one Escape quits";
}

// What a page's finger or a quick mouse gives: several moves between two ticks, each
// painting its cell; a click on the palette in the paddle's lane picks the kind; a
// layout put in place (a link, a picked file) is one change that Undo takes back.
TEST_F(EditorSession, PaletteMovesWithinATickAndAReplacedLayout) {
  open("mine.dat");
  const Point palette[] = {{24, 72}, {24, 104}, {24, 136}, {24, 168}, {24, 200},
                           {8, 88}, {8, 120}, {8, 152}, {8, 184}};
  for (int kind = 1; kind <= 9; ++kind) {
    const Point p = palette[kind - 1];
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, p);
    mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, p);
    tick();
    EXPECT_EQ(editor_->model.kind, kind) << "palette block " << kind;
  }
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {8, 40});  // the lane beside the palette
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, palette[2]);
  tick();
  EXPECT_EQ(editor_->model.kind, 9) << "only a left click on a palette block picks";
  EXPECT_EQ(edit_unsaved(&editor_->model), 0) << "picking a kind changes no cell";

  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, middle_of(3, 4));
  for (int column = 4; column <= 10; ++column) mouse(SDL_MOUSEMOTION, 0, middle_of(column, 4));
  mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, middle_of(10, 4));
  tick();
  for (int column = 3; column <= 10; ++column) EXPECT_EQ(at(column, 4), 9) << column;

  // A drag that starts on a block of its own kind is still a step of its own.
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, middle_of(10, 4));
  mouse(SDL_MOUSEMOTION, 0, middle_of(10, 5));
  mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, middle_of(10, 5));
  tick();
  EXPECT_EQ(at(10, 5), 9);
  key(SDLK_z, KMOD_LCTRL);
  tick();
  EXPECT_EQ(at(10, 5), 0);
  EXPECT_EQ(at(3, 4), 9) << "the undo took back the second drag alone";

  StageLayout linked{};
  linked.cells[0][0] = 5;
  editor_replace_layout(editor_, linked, "LINKED");
  tick();
  EXPECT_EQ(at(0, 0), 5);
  EXPECT_EQ(at(3, 4), 0);
  EXPECT_STREQ(editor_->notice.data(), "LINKED");
  key(SDLK_z, KMOD_LCTRL);
  tick();
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(3, 4), 9) << "Undo brings back the stage the link replaced";
}

TEST_F(EditorSession, AFloodOfMovesNeverCrowdsOutAKeyOrALetGo) {
  open("mine.dat");
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, middle_of(0, 0));
  for (int i = 0; i < 3 * TYPED_MAX; ++i) mouse(SDL_MOUSEMOTION, 0, middle_of(i % 20, 0));
  mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, middle_of(19, 0));
  key(SDLK_7);
  tick();
  EXPECT_EQ(editor_->painting, 0) << "the let-go was seen";
  EXPECT_EQ(editor_->model.kind, 7) << "the key was seen";
  EXPECT_EQ(at(19, 0), 7) << "placed under the cursor where the drag ended";
}

TEST_F(EditorSession, EscapeWithUnsavedChangesWarnsOnceThenQuits) {
  open("mine.dat");
  key(SDLK_1);
  tick();
  key(SDLK_ESCAPE);
  EXPECT_EQ(tick(), 1) << "the first Escape only warns";
  EXPECT_NE(std::string(editor_->notice.data()).find("UNSAVED"), std::string::npos);
  // Anything else in between asks for two Escapes again.
  key(SDLK_DOWN);
  tick();
  key(SDLK_ESCAPE);
  EXPECT_EQ(tick(), 1);
  key(SDLK_ESCAPE);
  EXPECT_EQ(tick(), 0);
  EXPECT_FALSE(std::filesystem::exists("mine.dat")) << "quitting does not save";
}

TEST_F(EditorSession, UndoingBackToTheSavedStageLeavesNothingUnsaved) {
  open("mine.dat");
  key(SDLK_1);
  key(SDLK_z, KMOD_LCTRL);
  tick();
  key(SDLK_ESCAPE);
  EXPECT_EQ(tick(), 0);
}

TEST_F(EditorSession, AFileNotInTheStandardFormOpensAsTheLoaderReadsIt) {
  write_file("odd.dat", "1a2\r\n\n0000000000009\n");
  open("odd.dat");
  EXPECT_NE(std::string(editor_->notice.data()).find("SAVING REWRITES"), std::string::npos);
  EXPECT_EQ(at(0, 0), 1);
  EXPECT_EQ(at(0, 1), 0);
  EXPECT_EQ(at(0, 2), 2);
  EXPECT_EQ(at(2, 7), 0);
  EXPECT_EQ(edit_unsaved(&editor_->model), 0);
  key(SDLK_s, KMOD_LCTRL);
  tick();
  EXPECT_EQ(read_file("odd.dat").substr(0, 27), "10200000\n00000000\n00000000\n");
}

TEST_F(EditorSession, AFolderInPlaceOfTheFileIsRefused) {
  std::filesystem::create_directory("folder.dat");
  std::string error;
  EXPECT_EQ(editor_create(display_, "folder.dat", &error), nullptr);
  EXPECT_NE(error.find("folder.dat"), std::string::npos) << error;
}

TEST(EditorModel, UndoAndRedoReachBackAtLeastAHundredSteps) {
  auto model = std::make_unique<EditorModel>();
  edit_start(model.get(), StageLayout{});
  int changes = 0;
  for (int column = 0; column < LAYOUT_COLUMNS && changes < 150; ++column) {
    for (int cell = 0; cell < LAYOUT_CELLS && changes < 150; ++cell, ++changes) {
      ASSERT_EQ(edit_set(model.get(), column, cell, 1 + changes % 9, 1), 1);
    }
  }
  const StageLayout full = model->layout;
  int undone = 0;
  while (edit_undo(model.get()) != 0) ++undone;
  EXPECT_EQ(undone, EDIT_UNDO_STEPS);
  EXPECT_GE(undone, 100);
  // The oldest 22 changes were dropped: those cells stay.
  EXPECT_EQ(model->layout.cells[0][0], 1);
  EXPECT_EQ(model->layout.cells[(150 - EDIT_UNDO_STEPS) / 8][(150 - EDIT_UNDO_STEPS) % 8], 0);
  while (edit_redo(model.get()) != 0) {
  }
  EXPECT_EQ(model->layout.cells, full.cells);
  // A new change after an undo drops what could have been redone.
  edit_undo(model.get());
  edit_set(model.get(), 23, 7, 9, 1);
  EXPECT_EQ(edit_redo(model.get()), 0);
}

TEST_F(EditorSession, F5PlaysTheStageAndComesBackOnEscapeOrWhenItEnds) {
  open("mine.dat");
  key(SDLK_4);
  tick();
  key(SDLK_F5);
  ASSERT_EQ(tick(), 1);
  ASSERT_NE(editor_->play, nullptr);
  for (int i = 0; i < 10; ++i) tick();
  ASSERT_NE(editor_->play, nullptr);
  EXPECT_EQ(editor_->play->state, FLOW_STAGE_PLAY);
  ASSERT_NE(editor_->play->stage, nullptr);
  EXPECT_EQ(editor_->play->stage->block_count, 1);
  EXPECT_EQ(editor_->play->stage->blocks[0].kind, 4);
  EXPECT_EQ(editor_->play->stage->launch_speed, 2048);
  EXPECT_EQ(editor_->play->hiscore_saving, 0);
  key(SDLK_ESCAPE);
  EXPECT_EQ(tick(), 1) << "Escape in the play ends the play, not the editor";
  EXPECT_EQ(editor_->play, nullptr);
  EXPECT_EQ(at(0, 0), 4);

  // A stage without blocks is cleared at once; after the clear, the player's press to go
  // on brings the editor back.
  key(SDLK_DELETE);
  key(SDLK_F5);
  tick();
  ASSERT_NE(editor_->play, nullptr);
  int ticks = 0;
  while (editor_->play != nullptr && ticks < 1000) {
    if (ticks % 100 == 99) key(SDLK_z);
    ASSERT_EQ(tick(), 1);
    ++ticks;
  }
  EXPECT_EQ(editor_->play, nullptr) << "the cleared stage did not come back to the editor";
}

// While typing, M, [ and ] are letters and brackets: queued for the typist, never a
// change of the sound. Typing off, they are the sound keys again.
TEST_F(EditorSession, WhileTypingTheSoundKeysAreOnlyTyped) {
  struct Case {
    SDLKey sym;
    int mod;
    std::uint32_t request;  // with typing off
  };
  const Case cases[] = {
      {SDLK_m, KMOD_NONE, INPUT_REQ_MUTE},
      {SDLK_RIGHTBRACKET, KMOD_NONE, INPUT_REQ_MUSIC_UP},
      {SDLK_LEFTBRACKET, KMOD_NONE, INPUT_REQ_MUSIC_DOWN},
      {SDLK_RIGHTBRACKET, KMOD_LSHIFT, INPUT_REQ_EFFECTS_UP},
      {SDLK_LEFTBRACKET, KMOD_LSHIFT, INPUT_REQ_EFFECTS_DOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sym);
    input_take_requests();
    input_set_typing(1);
    key(c.sym, c.mod);
    input_poll();
    EXPECT_EQ(input_take_requests(), 0u);
    ASSERT_EQ(input_typed_count(), 1);
    EXPECT_EQ(input_typed_at(0)->sym, c.sym);
    input_set_typing(0);
    key(c.sym, c.mod);
    input_poll();
    EXPECT_EQ(input_take_requests(), c.request);
  }
}

TEST_F(EditorSession, WhileTypingEscapeQAndClosingTheWindowAreTheEditorsToAnswer) {
  key(SDLK_ESCAPE);
  key(SDLK_q);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  input_poll();
  EXPECT_EQ(input_quit_requested(), 0);
  ASSERT_EQ(input_typed_count(), 3);
  EXPECT_EQ(input_typed_at(0)->sym, SDLK_ESCAPE);
  EXPECT_EQ(input_typed_at(1)->sym, SDLK_q);
  EXPECT_EQ(input_typed_at(2)->kind, TYPED_CLOSE);
  EXPECT_EQ(input_typed_at(3), nullptr);
  // Typing off, the game's own rule: Escape and closing quit and nothing is queued.
  input_set_typing(0);
  key(SDLK_ESCAPE);
  input_poll();
  EXPECT_NE(input_quit_requested(), 0);
  SDL_PushEvent(&quit);
  input_poll();
  EXPECT_NE(input_quit_requested(), 0);
  EXPECT_EQ(input_typed_count(), 0);
}

// Closing the window follows the Escape rule, also while F5 plays the stage: with
// unsaved changes the first close only warns (and stops the play), the second quits.
TEST_F(EditorSession, ClosingTheWindowWithUnsavedChangesWarnsFirst) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  for (const bool playing : {false, true}) {
    open("mine.dat");
    key(SDLK_2);
    tick();
    if (playing) {
      key(SDLK_F5);
      tick();
      ASSERT_NE(editor_->play, nullptr);
    }
    SDL_PushEvent(&quit);
    EXPECT_EQ(tick(), 1) << "playing " << playing;
    EXPECT_EQ(editor_->play, nullptr);
    EXPECT_NE(std::string(editor_->notice.data()).find("CLOSE AGAIN"), std::string::npos);
    SDL_PushEvent(&quit);
    EXPECT_EQ(tick(), 0) << "playing " << playing;
    editor_destroy(editor_);
    editor_ = nullptr;
  }
  // Nothing unsaved: one close quits.
  open("mine.dat");
  SDL_PushEvent(&quit);
  EXPECT_EQ(tick(), 0);
}

// The desktop names the file and the key that creates it; a platform that keeps the
// stage elsewhere names it its own way, over a new stage and a stage read back alike.
TEST_F(EditorSession, TheStageIsCalledByThePlatformsWords) {
  constexpr EditorWords PAGE{"YOUR STAGE", "NEW STAGE: SAVE KEEPS IT"};
  struct Case {
    const EditorWords* words;
    const char* name;
    const char* new_notice;
  };
  const Case cases[] = {{&EDITOR_FILE_WORDS, "mine.dat", "NEW FILE: CTRL-S CREATES IT"},
                        {&PAGE, "YOUR STAGE", "NEW STAGE: SAVE KEEPS IT"}};
  for (const Case& c : cases) {
    std::remove("mine.dat");
    open("mine.dat", *c.words);
    EXPECT_EQ(editor_->name, c.name);
    EXPECT_STREQ(editor_->notice.data(), c.new_notice);
    key(SDLK_1);
    key(SDLK_s, KMOD_LCTRL);
    tick();
    editor_destroy(editor_);
    open("mine.dat", *c.words);
    EXPECT_EQ(editor_->name, c.name);
    EXPECT_STREQ(editor_->notice.data(), "");
    editor_destroy(editor_);
    editor_ = nullptr;
  }
}

TEST(EditorText, NoticesWrapBetweenWords) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {""}},
      {"SAVED", 10, {"SAVED"}},
      {"NEW FILE: CTRL-S CREATES IT", 12, {"NEW FILE:", "CTRL-S", "CREATES IT"}},
      {"EXACTLY TEN AND MORE", 11, {"EXACTLY TEN", "AND MORE"}},
      {"CODE 12345678.12345678", 10, {"CODE 12345", "678.123456", "78"}},
      {"ABCDEFGHIJKL", 5, {"ABCDE", "FGHIJ", "KL"}},
      {"MINE.DAT *  KIND 8", 36, {"MINE.DAT *  KIND 8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(editor_wrap(c.text, c.width), c.lines) << c.text;
}

// The arrows stop at the field's edges: past the last cell the cursor stays on it, and a
// digit then places there.
TEST_F(EditorSession, TheCursorStopsOnTheLastCellAndColumn) {
  open("mine.dat");
  for (int i = 0; i < LAYOUT_CELLS + 3; ++i) {
    key(SDLK_DOWN);
    tick();
  }
  key(SDLK_5);
  tick();
  EXPECT_EQ(at(0, LAYOUT_CELLS - 1), 5);
  for (int i = 0; i < LAYOUT_COLUMNS + 3; ++i) {
    key(SDLK_LEFT);
    tick();
  }
  key(SDLK_6);
  tick();
  EXPECT_EQ(at(LAYOUT_COLUMNS - 1, LAYOUT_CELLS - 1), 6);
}

// A click just outside the grid (the border above it, the frame beside it, the paddle's
// lane) changes no cell; one just inside does.
TEST_F(EditorSession, AClickOffTheGridChangesNoCell) {
  struct Case {
    Point at;
    bool inside;
  };
  const Case cases[] = {
      {{408, 0}, false}, {{408, 7}, false}, {{416, 20}, false}, {{31, 20}, false},
      {{408, 264}, false}, {{408, 8}, true}, {{415, 8}, true},   {{32, 263}, true},
  };
  for (const Case& c : cases) {
    open("mine.dat");
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, c.at);
    mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.at);
    tick();
    EXPECT_EQ(edit_unsaved(&editor_->model), c.inside ? 1 : 0) << c.at.x << "," << c.at.y;
    editor_destroy(editor_);
    editor_ = nullptr;
  }
}

// Q stops the F5 run only while it is a quit key: bound to an action, it is that action.
TEST_F(EditorSession, TheF5RunStopsOnTheQuitKeysInForce) {
  struct Case {
    const char* line;  // a settings line, "" for the keys as they come
    SDLKey sym;
    bool stops;
  };
  const Case cases[] = {
      {"", SDLK_q, true},
      {"", SDLK_ESCAPE, true},
      {"key launch q", SDLK_q, false},
      {"key launch q", SDLK_ESCAPE, true},
      {"key fast w", SDLK_w, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + std::to_string(c.sym));
    Keymap map = keymap_default();
    std::string error;
    if (c.line[0] != '\0') {
      ASSERT_TRUE(keymap_apply_line(&map, c.line, c.line + std::strlen(c.line), 1, &error)) << error;
    }
    input_set_keymap(map);
    open("mine.dat");
    key(SDLK_F5);
    tick();
    ASSERT_NE(editor_->play, nullptr);
    key(c.sym);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(editor_->play == nullptr, c.stops);
    editor_destroy(editor_);
    editor_ = nullptr;
  }
  input_set_keymap(keymap_default());
}

// The warning about unsaved changes goes once it no longer holds: undo back to the saved
// stage, or another key that makes the next Escape warn again.
TEST_F(EditorSession, TheUnsavedWarningGoesOnceItNoLongerHolds) {
  struct Case {
    SDLKey sym;
    int mod;
    bool still_unsaved;
  };
  const Case cases[] = {{SDLK_z, KMOD_LCTRL, false}, {SDLK_DOWN, KMOD_NONE, true}};
  for (const Case& c : cases) {
    open("mine.dat");
    key(SDLK_1);
    tick();
    key(SDLK_ESCAPE);
    tick();
    ASSERT_NE(std::string(editor_->notice.data()).find("UNSAVED CHANGES"), std::string::npos);
    key(c.sym, c.mod);
    ASSERT_EQ(tick(), 1);
    EXPECT_STREQ(editor_->notice.data(), "") << c.sym;
    EXPECT_EQ(edit_unsaved(&editor_->model), c.still_unsaved ? 1 : 0);
    editor_destroy(editor_);
    editor_ = nullptr;
  }
}

// The text the editor shows, read back from its sprites: every glyph of the font image,
// line by line from the right.
std::vector<std::string> shown_text(Display* display) {
  std::vector<std::string> lines;
  for (int slot = 0; slot < MAX_SPRITES; ++slot) {
    const Sprite* s = sprite_at(display, slot);
    if (s->visible == 0 || s->image_slot != IMAGE_EDITOR_FONT || s->h != EDITOR_GLYPH_H) continue;
    const std::size_t line = static_cast<std::size_t>((463 - s->x) / EDITOR_GLYPH_W);
    if (lines.size() <= line) lines.resize(line + 1);
    lines[line] += EDITOR_FONT_CHARS[s->src_y / EDITOR_GLYPH_H];
  }
  return lines;
}

// A long file name keeps to one line and the whole code is shown, all of it clear of
// the blocks' columns.
TEST_F(EditorSession, LongNamesAndWholeCodesStayOffTheField) {
  const std::string name = std::string(200, 'n') + "end.dat";
  StageLayout full;
  for (auto& column : full.cells) column.fill(9);
  write_file(name, layout_format_text(full));
  open(name);
  key(SDLK_c);
  tick();
  for (int slot = 0; slot < MAX_SPRITES; ++slot) {
    const Sprite* s = sprite_at(display_, slot);
    if (s->visible != 0 && s->image_slot == IMAGE_EDITOR_FONT && s->h == EDITOR_GLYPH_H) {
      EXPECT_GE(s->x, 416) << "slot " << slot;
    }
  }
  std::string all;
  for (const std::string& line : shown_text(display_)) all += line;
  const std::string code = layout_format_code(full);
  ASSERT_EQ(code.size(), LAYOUT_CODE_MAX);
  EXPECT_NE(all.find(code), std::string::npos) << all;
  // With a short code there is room for the name (its end) and the word.
  editor_replace_layout(editor_, StageLayout{}, "");
  tick();
  const std::vector<std::string> lines = shown_text(display_);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 2), "..");
  EXPECT_NE(lines[0].find("NNNEND.DAT *  KIND 1"), std::string::npos) << lines[0];
}

TEST(EditorText, TheTextKeepsToItsLines) {
  struct Case {
    const char* name;
    const char* notice;
    std::string code;
    std::vector<std::string> lines;
  };
  const std::string s15 = std::string(15, 'x');
  const Case cases[] = {
      {"MINE.DAT", "", "", {"MINE.DAT *"}},
      {"MINE.DAT", "SAVED", "1.1", {"MINE.DAT *", "SAVED", "CODE 1.1"}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "", "", {"..JKLMNOPQRSTUVWXY *"}},
      {"A", "SAVED", std::string(30, 'x'), {"A *", "SAVED", "CODE " + s15, s15}},
      // The notice gives way to the code, then the word, then the status.
      {"A", "ONE TWO", std::string(40, 'x'), {"A *", "CODE " + s15, std::string(20, 'x'), "xxxxx"}},
      {"A", "", std::string(60, 'x'), {"A *", std::string(20, 'x'), std::string(20, 'x'), std::string(20, 'x')}},
      {"A", "SAVED", std::string(80, 'x'), std::vector<std::string>(4, std::string(20, 'x'))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor_text_lines(c.name, " *", c.notice, c.code, 20, 4), c.lines) << c.name << c.code;
  }
}

// Editing has no clock: the pause key and a focus loss pause only the F5 run. Either, and
// a view change, ends a drag whose let-go may never come.
TEST_F(EditorSession, OnlyTheF5RunPausesAndAPauseOrFocusLossEndsADrag) {
  open("mine.dat");
  RunSwitch run{};
  run.editor = editor_;
  for (const std::uint32_t request : {INPUT_REQ_PAUSE, INPUT_REQ_FOCUS_LOST, INPUT_REQ_TURN}) {
    SCOPED_TRACE(request);
    mouse(SDL_MOUSEMOTION, 0, middle_of(3, 2));
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, middle_of(3, 2));
    tick();
    ASSERT_EQ(editor_->painting, 1);
    EXPECT_EQ(run_switch_requests(&run, request | INPUT_REQ_MUTE), (request | INPUT_REQ_MUTE) & ~INPUT_REQ_PAUSE &
                                                                      ~INPUT_REQ_FOCUS_LOST);
    mouse(SDL_MOUSEMOTION, 0, middle_of(4, 2));
    tick();
    EXPECT_EQ(at(4, 2), 0) << "a plain move after it painted";
    key(SDLK_z, KMOD_LCTRL);
    tick();
  }
  key(SDLK_F5);
  tick();
  ASSERT_NE(editor_->play, nullptr);
  EXPECT_EQ(run_switch_requests(&run, INPUT_REQ_PAUSE), INPUT_REQ_PAUSE);
  EXPECT_EQ(run_switch_requests(&run, INPUT_REQ_FOCUS_LOST), INPUT_REQ_FOCUS_LOST);
}

// While the F5 run stands paused, the close button (or SIGTERM) and the quit keys still
// reach the editor: the run ends, and a close quits as ever, warning first when
// something is unsaved. Other keys wait for the pause to end.
TEST_F(EditorSession, WhilePausedTheF5RunStillAnswersCloseAndQuitKeys) {
  struct Case {
    const char* what;
    bool unsaved;
    SDLKey sym;  // SDLK_UNKNOWN: the close button
    int answered;
    bool over;
  };
  const Case cases[] = {
      {"close, nothing unsaved", false, SDLK_UNKNOWN, 1, true},
      {"close, unsaved", true, SDLK_UNKNOWN, 1, false},
      {"escape", true, SDLK_ESCAPE, 1, false},
      {"q", false, SDLK_q, 1, false},
      {"a digit", true, SDLK_3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open("mine.dat");
    RunSwitch run{};
    run.editor = editor_;
    if (c.unsaved) key(SDLK_1);
    key(SDLK_F5);
    tick();
    ASSERT_NE(editor_->play, nullptr);
    if (c.sym == SDLK_UNKNOWN) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    } else {
      key(c.sym);
    }
    input_poll();
    EXPECT_EQ(run_switch_paused(&run), c.answered);
    EXPECT_EQ(run_switch_over(&run) != 0, c.over);
    EXPECT_EQ(editor_->play == nullptr, c.answered == 1);
    if (c.sym == SDLK_UNKNOWN && c.unsaved) {
      EXPECT_NE(std::string(editor_->notice.data()).find("CLOSE AGAIN"), std::string::npos);
    }
    editor_destroy(editor_);
    editor_ = nullptr;
  }
}

// The F5 run is played as the game is: the mouse steers the paddle.
TEST_F(EditorSession, TheF5RunSteersWithTheMouse) {
  open("mine.dat");
  RunSwitch run{};
  run.editor = editor_;
  run.input.view = &display_->view;
  run.input.mouse = 1;
  key(SDLK_4);
  key(SDLK_F5);
  input_poll();
  run_switch_tick(&run, 1, 0);
  ASSERT_NE(editor_->play, nullptr);
  std::int32_t start_y = 0;
  for (int i = 0; i < 200 && gameflow_paddle_y(editor_->play, &start_y) == 0; ++i) {
    input_poll();
    run_switch_tick(&run, 2 + i, 0);
  }
  ASSERT_NE(gameflow_paddle_y(editor_->play, &start_y), 0);
  mouse(SDL_MOUSEMOTION, 0, {12, 250});  // far down the paddle's lane
  for (int i = 0; i < 30; ++i) {
    input_poll();
    run_switch_tick(&run, 300 + i, 0);
  }
  std::int32_t y = 0;
  ASSERT_NE(gameflow_paddle_y(editor_->play, &y), 0);
  EXPECT_GT(y, start_y + 20 * 1024) << "the paddle did not follow the mouse down";
}
