// The stage editor screen: keys and clicks to the editor's rules, the rules to sprites.
#include "flow/editor.h"

#include "flow/editor_text.h"
#include "flow/stage_table.h"
#include "input/input.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "stage/stage_draw.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* SHEET_FILE = "data/parts00.png";
constexpr mode_t NEW_FILE_MODE = 0644;

// The field's grid on the frame: column c spans x 400 - 16c .. 415 - 16c, cell j spans
// y 8 + 32j .. 39 + 32j (the field is drawn 8 px down).
constexpr int GRID_RIGHT_X = 416;
constexpr int COLUMN_W = 16;
constexpr int GRID_TOP_Y = 8;
constexpr int CELL_H = 32;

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

// Text: lines run down the frame from the top edge, the first line by the right border.
constexpr int TEXT_FIRST_X = 463;
constexpr int TEXT_TOP_Y = 10;  // clear of the top border
constexpr int TEXT_LINE_CHARS = (272 - 2 * TEXT_TOP_Y) / EDITOR_GLYPH_H;

constexpr std::uint32_t DIRECTIONS = BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT;

void hide_all_sprites_of(Display* display) {
  for (int slot = 0; slot < MAX_SPRITES; ++slot) {
    if (Sprite* sprite = sprite_at(display, slot)) sprite->visible = 0;
  }
}

void set_notice(Editor* editor, const char* text) {
  std::snprintf(editor->notice.data(), editor->notice.size(), "%s", text);
}

std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stage_one_picture() {
  StagePictures pictures{};
  std::FILE* file = std::fopen(STAGEPIC_PATH, "r");
  if (file == nullptr) return "";
  stage_pictures_read(file, pictures);
  std::fclose(file);
  return pictures[0].data();
}

// The cell under a frame point: false off the grid. Both offsets are checked to be
// non-negative first, so the division's rounding (toward zero) is the floor.
bool cell_at(std::int32_t x, std::int32_t y, int* column, int* cell) {
  const std::int32_t from_right = GRID_RIGHT_X - 1 - x;
  const std::int32_t from_top = y - GRID_TOP_Y;
  if (from_right < 0 || from_top < 0) return false;
  const int c = from_right / COLUMN_W;
  const int j = from_top / CELL_H;
  if (c >= LAYOUT_COLUMNS || j >= LAYOUT_CELLS) return false;
  *column = c;
  *cell = j;
  return true;
}

bool pointer_cell(const Editor* editor, std::int32_t window_x, std::int32_t window_y, int* column, int* cell) {
  const ViewPoint frame = view_window_to_frame(editor->display->view, ViewPoint{window_x, window_y});
  return cell_at(frame.x, frame.y, column, cell);
}

SpriteRect palette_rect(const PaletteRow& row, int kind) {
  return {row.x, row.top_y + CELL_H * (kind - row.first_kind), COLUMN_W, CELL_H, 512 - 16 * kind, 0};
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
  display_load_image(editor->display, IMAGE_SHEET, SHEET_FILE);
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
  hide_all_sprites_of(editor->display);
  editor->painting = 0;
}

void end_play(Editor* editor) {
  music_stop();
  gameflow_destroy(editor->play);
  editor->play = nullptr;
  hide_all_sprites_of(editor->display);
  load_editor_pictures(editor);
}

void show_code(Editor* editor) {
  editor->show_code = 1;
  // On the desktop the code can be copied from the terminal.
  std::printf("%s\n", layout_format_code(editor->model.layout).c_str());
  std::fflush(stdout);
}

// Escape and the window's close button quit, but with unsaved changes only the second
// time in a row.
void ask_to_quit(Editor* editor, bool by_close) {
  if (edit_escape(&editor->model) == EDIT_ESCAPE_QUIT) {
    editor->quit = 1;
  } else {
    set_notice(editor, by_close ? "UNSAVED CHANGES: CLOSE AGAIN TO QUIT, CTRL-S SAVES"
                                : "UNSAVED CHANGES: ESCAPE AGAIN QUITS, CTRL-S SAVES");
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

// Writes text from line on, wrapped between words at the line's width; returns the next
// free line.
int draw_text(Editor* editor, const std::string& text, int line, int* slot) {
  for (const std::string& part : editor_wrap(text, TEXT_LINE_CHARS)) {
    for (int at = 0; at < static_cast<int>(part.size()); ++at) {
      if (*slot >= SLOT_TEXT_END) return line + 1;
      const SpriteRect r{TEXT_FIRST_X - EDITOR_GLYPH_W * line, TEXT_TOP_Y + EDITOR_GLYPH_H * at, EDITOR_GLYPH_W,
                         EDITOR_GLYPH_H, 0, EDITOR_GLYPH_H * editor_glyph_index(part[static_cast<std::size_t>(at)])};
      sprite_put(editor->display, (*slot)++, IMAGE_EDITOR_FONT, r);
    }
    ++line;
  }
  return line;
}

void draw_editor(Editor* editor) {
  Display* display = editor->display;
  const EditorModel& model = editor->model;
  hide_all_sprites_of(display);
  stage_fill_layout(editor->field, model.layout);
  draw_background(editor->field);
  draw_frame(editor->field);
  draw_blocks(editor->field);

  const SpriteRect cursor{GRID_RIGHT_X - COLUMN_W * (model.column + 1), GRID_TOP_Y + CELL_H * model.cell,
                          EDITOR_FRAME_W, EDITOR_FRAME_H, 0, EDITOR_FRAME_Y};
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

  int slot = SLOT_TEXT_BASE;
  std::string status = file_name(editor->path) + (edit_unsaved(&model) != 0 ? " *" : "") + "  KIND " +
                       std::to_string(model.kind);
  int line = draw_text(editor, status, 0, &slot);
  if (editor->notice[0] != '\0') line = draw_text(editor, editor->notice.data(), line, &slot);
  if (editor->show_code != 0) draw_text(editor, "CODE " + layout_format_code(model.layout), line, &slot);
}

}  // namespace

Editor* editor_create(Display* display, const std::string& path, std::string* error) {
  StageLayout layout;
  bool standard = true;
  const int read = stage_layout_file_read(path, &layout, &standard);
  if (read < 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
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
  editor->field = field;
  edit_start(&editor->model, layout);
  if (read == 0) set_notice(editor, "NEW FILE: CTRL-S CREATES IT");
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
  const std::string target = hiscore_target_path(editor->path.c_str());
  const std::string text = layout_format_text(editor->model.layout);
  struct stat st;
  const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NEW_FILE_MODE;
  if (atomic_file_write(target, text.data(), text.size(), mode) != ATOMIC_DONE) {
    const std::string why = std::strerror(errno);
    std::fprintf(stderr, "zelq-block: %s not saved: %s\n", editor->path.c_str(), why.c_str());
    set_notice(editor, ("NOT SAVED: " + why).c_str());
    return 0;
  }
  // SAVED only once the copy that outlasts the session is made: until then the stage
  // stays unsaved, so leaving still warns.
  std::string why;
  const int kept = platform_stage_saved(target.c_str(), &why);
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

int editor_tick(Editor* editor) {
  if (editor == nullptr) return 0;
  editor->ticks += 1;
  follow_keeping(editor);
  if (editor->play != nullptr) {
    bool escape = false;
    bool close = false;
    for (int i = 0; i < input_typed_count(); ++i) {
      const TypedEvent* event = input_typed_at(i);
      escape = escape || (event->kind == TYPED_KEY && (event->sym == SDLK_ESCAPE || event->sym == SDLK_q));
      close = close || event->kind == TYPED_CLOSE;
    }
    if (!escape && !close) {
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
  draw_editor(editor);
  return 1;
}
