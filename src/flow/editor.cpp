// The stage editor screen: keys and clicks to the editor's rules, the rules to sprites.
#include "flow/editor.h"

#include "flow/editor_text.h"
#include "flow/stage_table.h"
#include "input/input.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "stage/field_grid.h"
#include "stage/stage_draw.h"

#include <cstdio>
#include <new>

namespace {

// Sprite slots of the editor beyond the stage screen's own.
constexpr int SLOT_CURSOR = 500;
constexpr int SLOT_PALETTE = 501;   // one slot per kind, 501..509
constexpr int SLOT_PICKED = 510;    // the frame round the kind picked
constexpr int SLOT_TEXT_BASE = 520;
constexpr int SLOT_TEXT_END = 880;  // the balls' slots, unused here
// The cursor's frame shows for CURSOR_SHOWN ticks of every CURSOR_BLINK, so the block
// under it can be seen too.
constexpr int CURSOR_BLINK = 32;
constexpr int CURSOR_SHOWN = 24;

// The kinds to pick with a click or a tap, in the paddle's lane (x 0..31, clear of the
// field): kinds 1..5 in the row next to the field, 6..9 in the row by the edge, each row
// centred along the track. The current kind has the cursor's frame round it.
struct PaletteRow {
  int x;           // the row's left edge on the frame
  int first_kind;
  int count;
  int top_y;
};
constexpr std::array<PaletteRow, 2> PALETTE_ROWS{{{16, 1, 5, 56}, {0, 6, 4, 72}}};

// Text: lines run down the frame from the top edge, the first line by the right border,
// and as many lines as fit between it and the grid; never over a block.
constexpr int TEXT_FIRST_X = 463;
constexpr int TEXT_TOP_Y = 10;  // clear of the top border
constexpr int TEXT_LINE_CHARS = (272 - 2 * TEXT_TOP_Y) / EDITOR_GLYPH_H;  // truncating: whole glyphs
constexpr int TEXT_LINES = (TEXT_FIRST_X - GRID_RIGHT_X) / EDITOR_GLYPH_W + 1;  // truncating: whole lines
static_assert(TEXT_FIRST_X - EDITOR_GLYPH_W * (TEXT_LINES - 1) >= GRID_RIGHT_X, "the last line stays off the grid");
static_assert(TEXT_LINES * TEXT_LINE_CHARS <= SLOT_TEXT_END - SLOT_TEXT_BASE, "every glyph shown has its slot");
static_assert(LAYOUT_CODE_MAX <= static_cast<std::size_t>(TEXT_LINES * TEXT_LINE_CHARS), "a whole code fits");

constexpr std::uint32_t DIRECTIONS = BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT;

void set_notice(Editor* editor, const char* text) {
  std::snprintf(editor->notice.data(), editor->notice.size(), "%s", text);
  editor->warned = 0;
}

// The unsaved-changes warning stands only while it is true: once the next Escape or
// close would warn again (another key came, or undo brought the saved stage back), it
// goes.
void drop_stale_warning(Editor* editor) {
  if (editor->warned != 0 && (editor->model.escape_armed == 0 || edit_unsaved(&editor->model) == 0)) {
    set_notice(editor, "");
  }
}

std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stage_one_picture() {
  StagePictures pictures{};
  stage_pictures_load_file(pictures);
  return pictures[0].data();
}

bool pointer_cell(const Editor* editor, std::int32_t window_x, std::int32_t window_y, int* column, int* cell) {
  const ViewPoint frame = view_window_to_frame(editor->display->view, ViewPoint{window_x, window_y});
  return grid_cell_at(frame.x, frame.y - FIELD_SCREEN_TOP, column, cell);
}

SpriteRect palette_rect(const PaletteRow& row, int kind) {
  return {row.x, row.top_y + GRID_CELL_H * (kind - row.first_kind), GRID_CELL_W, GRID_CELL_H, 512 - 16 * kind, 0};
}

// The kind whose palette block lies under a window point, or 0.
int pointer_palette_kind(const Editor* editor, std::int32_t window_x, std::int32_t window_y) {
  const ViewPoint frame = view_window_to_frame(editor->display->view, ViewPoint{window_x, window_y});
  for (const PaletteRow& row : PALETTE_ROWS) {
    for (int kind = row.first_kind; kind < row.first_kind + row.count; ++kind) {
      const SpriteRect r = palette_rect(row, kind);
      if (frame.x >= r.x && frame.x < r.x + r.w && frame.y >= r.y && frame.y < r.y + r.h) return kind;
    }
  }
  return 0;
}

void load_editor_pictures(Editor* editor) {
  display_load_image(editor->display, IMAGE_SHEET, SHEET_PATH);
  display_load_image_converted(editor->display, IMAGE_PICTURE, editor->stage_picture.c_str());
}

void start_play(Editor* editor) {
  editor->play_set = stage_set_of_layout(editor->model.layout);
  editor->play = gameflow_create(editor->display);
  if (editor->play == nullptr) {
    set_notice(editor, "NO MEMORY TO PLAY THE STAGE");
    return;
  }
  editor->play->hiscore_saving = 0;
  gameflow_use_set(editor->play, &editor->play_set);
  // The run loads its own pictures over the editor's: no sprite may still show them.
  display_hide_sprites(editor->display);
  editor->painting = 0;
}

void end_play(Editor* editor) {
  music_stop();
  gameflow_destroy(editor->play);
  editor->play = nullptr;
  display_hide_sprites(editor->display);
  load_editor_pictures(editor);
}

void show_code(Editor* editor) {
  editor->show_code = 1;
  // On the desktop the code can be copied from the terminal.
  std::printf("%s\n", layout_format_code(editor->model.layout).c_str());
  std::fflush(stdout);
}

// What the latest poll asked of an F5 run: a key that quits by the keys in force
// (Escape, Q unless bound otherwise) ends the run, and so does the close button, which
// then asks to quit the editor too.
struct LeaveAsked {
  bool quit_key;
  bool close;
};
LeaveAsked leave_asked() {
  LeaveAsked leave{false, false};
  for (int i = 0; i < input_typed_count(); ++i) {
    const TypedEvent* event = input_typed_at(i);
    leave.quit_key = leave.quit_key || (event->kind == TYPED_KEY && input_key_quits(event->sym, event->mod) != 0);
    leave.close = leave.close || event->kind == TYPED_CLOSE;
  }
  return leave;
}

// Escape and the window's close button quit, but with unsaved changes only the second
// time in a row.
void ask_to_quit(Editor* editor, bool by_close) {
  if (edit_escape(&editor->model) == EDIT_ESCAPE_QUIT) {
    editor->quit = 1;
  } else {
    set_notice(editor, by_close ? "UNSAVED CHANGES: CLOSE AGAIN TO QUIT, CTRL-S SAVES"
                                : "UNSAVED CHANGES: ESCAPE AGAIN QUITS, CTRL-S SAVES");
    editor->warned = 1;
  }
}

void apply_key(Editor* editor, const TypedEvent& key) {
  EditorModel* model = &editor->model;
  if (key.sym == SDLK_ESCAPE) {
    ask_to_quit(editor, false);
    return;
  }
  edit_disarm(model);
  if ((key.mod & KMOD_CTRL) != 0) {
    if (key.sym == SDLK_z) edit_undo(model);
    if (key.sym == SDLK_y) edit_redo(model);
    if (key.sym == SDLK_s) editor_save(editor);
    return;
  }
  int kind = -1;
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9) kind = key.sym - SDLK_0;
  if (key.sym >= SDLK_KP0 && key.sym <= SDLK_KP9) kind = key.sym - SDLK_KP0;
  if (key.sym == SDLK_DELETE || key.sym == SDLK_BACKSPACE) kind = 0;
  if (kind > 0) model->kind = kind;
  if (kind >= 0) edit_set(model, model->column, model->cell, kind, 1);
  if (key.sym == SDLK_F5) start_play(editor);
  if (key.sym == SDLK_c) show_code(editor);
}

// A held button paints every cell the pointer passes over, all in the click's step.
void apply_move(Editor* editor, const TypedEvent& move) {
  int column = 0;
  int cell = 0;
  if (editor->painting == 0 || !pointer_cell(editor, move.x, move.y, &column, &cell)) return;
  editor->model.column = column;
  editor->model.cell = cell;
  edit_set(&editor->model, column, cell, editor->painting == 1 ? editor->model.kind : 0, 0);
}

void apply_click(Editor* editor, const TypedEvent& click) {
  edit_disarm(&editor->model);
  const int paint = click.button == SDL_BUTTON_LEFT ? 1 : (click.button == SDL_BUTTON_RIGHT ? 2 : 0);
  int column = 0;
  int cell = 0;
  const bool on_field = pointer_cell(editor, click.x, click.y, &column, &cell);
  if (click.kind == TYPED_MOUSE_DOWN && !on_field && paint == 1) {
    const int kind = pointer_palette_kind(editor, click.x, click.y);
    if (kind != 0) editor->model.kind = kind;
    return;
  }
  if (click.kind == TYPED_MOUSE_UP) {
    if (paint == 0 || paint != editor->painting) return;
    // The drag reached the cell it was let go over, even within the last tick.
    if (on_field) {
      editor->model.column = column;
      editor->model.cell = cell;
      edit_set(&editor->model, column, cell, paint == 1 ? editor->model.kind : 0, 0);
    }
    editor->painting = 0;
    return;
  }
  if (paint == 0 || !on_field) return;
  editor->painting = paint;
  editor->model.column = column;
  editor->model.cell = cell;
  edit_set(&editor->model, column, cell, paint == 1 ? editor->model.kind : 0, 1);
}

// The stage's name and kind, the notice and the code after C, as the text lines allow.
void draw_text(Editor* editor) {
  const EditorModel& model = editor->model;
  const std::string suffix = (edit_unsaved(&model) != 0 ? " *" : "") + std::string("  KIND ") +
                             std::to_string(model.kind);
  const std::string code = editor->show_code != 0 ? layout_format_code(model.layout) : "";
  const std::vector<std::string> lines = editor_text_lines(editor->name, suffix, editor->notice.data(),
                                                           code, TEXT_LINE_CHARS, TEXT_LINES);
  int slot = SLOT_TEXT_BASE;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const std::string& text = lines[line];
    for (std::size_t at = 0; at < text.size(); ++at) {
      const SpriteRect r{TEXT_FIRST_X - EDITOR_GLYPH_W * static_cast<int>(line),
                         TEXT_TOP_Y + EDITOR_GLYPH_H * static_cast<int>(at), EDITOR_GLYPH_W, EDITOR_GLYPH_H, 0,
                         EDITOR_GLYPH_H * editor_glyph_index(text[at])};
      sprite_put(editor->display, slot++, IMAGE_EDITOR_FONT, r);
    }
  }
}

void draw_editor(Editor* editor) {
  Display* display = editor->display;
  const EditorModel& model = editor->model;
  display_hide_sprites(display);
  stage_fill_layout(editor->field, model.layout);
  draw_background(editor->field);
  draw_frame(editor->field);
  draw_blocks(editor->field);

  const SpriteRect cursor{grid_left_x(model.column), FIELD_SCREEN_TOP + grid_top_y(model.cell), EDITOR_FRAME_W,
                          EDITOR_FRAME_H, 0, EDITOR_FRAME_Y};
  sprite_put(display, SLOT_CURSOR, IMAGE_EDITOR_FONT, cursor, editor->ticks % CURSOR_BLINK < CURSOR_SHOWN ? 1 : 0);
  for (const PaletteRow& row : PALETTE_ROWS) {
    for (int kind = row.first_kind; kind < row.first_kind + row.count; ++kind) {
      const SpriteRect block = palette_rect(row, kind);
      sprite_put(display, SLOT_PALETTE + kind - 1, IMAGE_SHEET, block);
      if (kind == model.kind) {
        sprite_put(display, SLOT_PICKED, IMAGE_EDITOR_FONT,
                   {block.x, block.y, EDITOR_FRAME_W, EDITOR_FRAME_H, 0, EDITOR_FRAME_Y});
      }
    }
  }

  draw_text(editor);
}

}  // namespace

Editor* editor_create(Display* display, const std::string& path, std::string* error, const EditorWords& words) {
  StageLayout layout;
  bool standard = true;
  std::string why;
  const int read = stage_layout_file_read(path, &layout, &standard, &why);
  if (read < 0) {
    *error = "cannot read " + path + ": " + why;
    return nullptr;
  }
  Editor* editor = new (std::nothrow) Editor{};
  Stage* field = stage_create(display);
  if (editor == nullptr || field == nullptr) {
    delete editor;
    stage_destroy(field);
    *error = "not enough memory for the editor";
    return nullptr;
  }
  editor->display = display;
  editor->path = path;
  editor->name = words.name != nullptr ? words.name : file_name(path);
  editor->field = field;
  edit_start(&editor->model, layout);
  if (read == 0) set_notice(editor, words.new_file);
  if (read > 0 && !standard) set_notice(editor, "NOT A STANDARD LAYOUT: SAVING REWRITES IT");
  editor->stage_picture = stage_one_picture();
  load_editor_pictures(editor);
  display_load_image(display, IMAGE_EDITOR_FONT, EDITOR_FONT_PATH);
  return editor;
}

void editor_destroy(Editor* editor) {
  if (editor == nullptr) return;
  if (editor->play != nullptr) music_stop();
  gameflow_destroy(editor->play);
  stage_destroy(editor->field);
  delete editor;
}

int editor_save(Editor* editor) {
  const std::string text = layout_format_text(editor->model.layout);
  // The rule every file the game writes follows: a link's end is written, the mode kept,
  // a read-only file, a folder or a pipe refused.
  const AtomicResult result = atomic_file_replace(editor->path, text.data(), text.size());
  if (result != ATOMIC_DONE) {
    const std::string why = atomic_file_why(result);
    std::fprintf(stderr, "zelq-block: %s not saved: %s\n", editor->path.c_str(), why.c_str());
    set_notice(editor, ("NOT SAVED: " + why).c_str());
    return 0;
  }
  // SAVED only once the copy that outlasts the session is made: until then the stage
  // stays unsaved, so leaving still warns.
  std::string why;
  const int kept = platform_stage_saved(editor->path.c_str(), &why);
  if (kept == PLATFORM_NOT_KEPT) {
    set_notice(editor, ("NOT SAVED: " + why).c_str());
    return 0;
  }
  if (kept == PLATFORM_KEEPING) {
    editor->keeping = 1;
    editor->keeping_layout = editor->model.layout;
    set_notice(editor, "SAVING");
    return 1;
  }
  edit_mark_saved(&editor->model);
  set_notice(editor, "SAVED");
  return 1;
}

// A save the platform was still keeping has ended: the layout it wrote is the saved
// one, or the stage stays unsaved and the notice says why.
static void follow_keeping(Editor* editor) {
  if (editor->keeping == 0) return;
  std::string why;
  const int kept = platform_stage_kept(&why);
  if (kept == PLATFORM_KEEPING) return;
  editor->keeping = 0;
  if (kept == PLATFORM_KEPT) {
    editor->model.saved = editor->keeping_layout;
    set_notice(editor, "SAVED");
  } else {
    set_notice(editor, ("NOT SAVED: " + why).c_str());
  }
}

void editor_replace_layout(Editor* editor, const StageLayout& layout, const char* notice) {
  if (editor == nullptr) return;
  edit_replace(&editor->model, layout);
  set_notice(editor, notice);
}

int editor_paused_tick(Editor* editor) {
  if (editor == nullptr) return 0;
  const LeaveAsked leave = leave_asked();
  if (!leave.quit_key && !leave.close) return 0;
  editor_tick(editor);
  return 1;
}

void editor_end_drag(Editor* editor) {
  if (editor != nullptr) editor->painting = 0;
}

int editor_tick(Editor* editor) {
  if (editor == nullptr) return 0;
  editor->ticks += 1;
  follow_keeping(editor);
  if (editor->play != nullptr) {
    const LeaveAsked leave = leave_asked();
    const bool close = leave.close;
    if (!leave.quit_key && !close) {
      gameflow_tick(editor->play, editor->ticks);
      const int state = editor->play->state;
      if (state != FLOW_ENDING_START && state != FLOW_HISCORE) return 1;
    }
    end_play(editor);
    if (close) ask_to_quit(editor, true);
  } else {
    for (int i = 0; i < input_typed_count() && editor->quit == 0 && editor->play == nullptr; ++i) {
      const TypedEvent* event = input_typed_at(i);
      if (event->kind == TYPED_KEY) {
        apply_key(editor, *event);
      } else if (event->kind == TYPED_CLOSE) {
        ask_to_quit(editor, true);
      } else if (event->kind == TYPED_MOUSE_MOVE) {
        apply_move(editor, *event);
      } else {
        apply_click(editor, *event);
      }
    }
    if (editor->play != nullptr) return 1;  // the run draws from its first tick on
    const std::uint32_t pressed = input_pressed(0) & DIRECTIONS;
    if (pressed != 0) edit_disarm(&editor->model);
    // Arrows as in play: down the frame is down the field, left is away from the right.
    edit_move(&editor->model, ((pressed & BTN_LEFT) != 0) - ((pressed & BTN_RIGHT) != 0),
              ((pressed & BTN_DOWN) != 0) - ((pressed & BTN_UP) != 0));
  }
  if (editor->quit != 0) return 0;
  drop_stale_warning(editor);
  draw_editor(editor);
  return 1;
}
