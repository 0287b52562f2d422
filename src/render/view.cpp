#include "render/view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// Picture rows written together in the upright turn: each step down the frame reads one
// 64-byte run of a frame row and writes one square into each of these picture rows, so
// both sides stay within a few cache lines.
constexpr int TURN_TILE = VIEW_TILE;
static_assert(FRAME_WIDTH % TURN_TILE == 0 && FRAME_HEIGHT % TURN_TILE == 0);

std::uint32_t* pixel_row(SDL_Surface* surface, int x, int y) {
  auto* base = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
  return reinterpret_cast<std::uint32_t*>(base) + x;
}

// Copies the first of `count` window rows that start at `row` onto the rest.
void duplicate_rows(SDL_Surface* window, int x, int row, int count, int width) {
  const std::uint32_t* first = pixel_row(window, x, row);
  for (int i = 1; i < count; ++i) {
    std::memcpy(pixel_row(window, x, row + i), first, static_cast<std::size_t>(width) * 4);
  }
}

// The frame rectangle fx, fy, fw, fh (a whole number of TURN_TILE squares) into the
// window.
struct FrameRect {
  int x, y, w, h;
};

template <int S>
void present_landscape(const View& view, SDL_Surface* frame, SDL_Surface* window, FrameRect r) {
  const int width = r.w * S;
  for (int y = r.y; y < r.y + r.h; ++y) {
    const std::uint32_t* from = pixel_row(frame, r.x, y);
    const int row = view.picture_y + y * S;
    const int left = view.picture_x + r.x * S;
    std::uint32_t* to = pixel_row(window, left, row);
    if constexpr (S == 1) {
      std::memcpy(to, from, static_cast<std::size_t>(r.w) * 4);
    } else {
      for (int x = 0; x < r.w; ++x) {
        const std::uint32_t p = from[x];
        for (int i = 0; i < S; ++i) *to++ = p;
      }
    }
    duplicate_rows(window, left, row, S, width);
  }
}

// Picture row v shows frame column FRAME_WIDTH - 1 - v read top to bottom.
template <int S>
void present_upright(const View& view, SDL_Surface* frame, SDL_Surface* window, FrameRect r) {
  const int width = r.h * S;
  const int left = view.picture_x + r.y * S;
  for (int v0 = FRAME_WIDTH - r.x - r.w; v0 < FRAME_WIDTH - r.x; v0 += TURN_TILE) {
    std::array<std::uint32_t*, TURN_TILE> to{};
    for (int t = 0; t < TURN_TILE; ++t) {
      to[t] = pixel_row(window, left, view.picture_y + (v0 + t) * S);
    }
    const int x_last = FRAME_WIDTH - 1 - v0;  // frame column of picture row v0
    for (int y = r.y; y < r.y + r.h; ++y) {
      const std::uint32_t* from = pixel_row(frame, 0, y);
      for (int t = 0; t < TURN_TILE; ++t) {
        const std::uint32_t p = from[x_last - t];
        std::uint32_t* out = to[t];
        for (int i = 0; i < S; ++i) out[i] = p;
        to[t] = out + S;
      }
    }
    if constexpr (S > 1) {
      for (int t = 0; t < TURN_TILE; ++t) {
        duplicate_rows(window, left, view.picture_y + (v0 + t) * S, S, width);
      }
    }
  }
}

template <int S>
void present_at(const View& view, SDL_Surface* frame, SDL_Surface* window, FrameRect r) {
  if (view.turn == VIEW_UPRIGHT) {
    present_upright<S>(view, frame, window, r);
  } else {
    present_landscape<S>(view, frame, window, r);
  }
}

void present_rect(const View& view, SDL_Surface* frame, SDL_Surface* window, FrameRect r) {
  switch (view.scale) {
    case 1: present_at<1>(view, frame, window, r); break;
    case 2: present_at<2>(view, frame, window, r); break;
    case 3: present_at<3>(view, frame, window, r); break;
    case 4: present_at<4>(view, frame, window, r); break;
    case 5: present_at<5>(view, frame, window, r); break;
    case 6: present_at<6>(view, frame, window, r); break;
    case 7: present_at<7>(view, frame, window, r); break;
    case 8: present_at<8>(view, frame, window, r); break;
    default: break;
  }
}

// The window rectangle a frame rectangle covers.
SDL_Rect window_rect(const View& view, FrameRect r) {
  const int s = view.scale;
  if (view.turn == VIEW_UPRIGHT) {
    return SDL_Rect{static_cast<Sint16>(view.picture_x + r.y * s),
                    static_cast<Sint16>(view.picture_y + (FRAME_WIDTH - r.x - r.w) * s),
                    static_cast<Uint16>(r.h * s), static_cast<Uint16>(r.w * s)};
  }
  return SDL_Rect{static_cast<Sint16>(view.picture_x + r.x * s), static_cast<Sint16>(view.picture_y + r.y * s),
                  static_cast<Uint16>(r.w * s), static_cast<Uint16>(r.h * s)};
}

// Whether tile (tx, ty) of frame differs from shown; copies it into shown when it does.
bool tile_changed(SDL_Surface* frame, SDL_Surface* shown, int tx, int ty) {
  const int x = tx * TURN_TILE;
  const int top = ty * TURN_TILE;
  for (int y = top; y < top + TURN_TILE; ++y) {
    if (std::memcmp(pixel_row(frame, x, y), pixel_row(shown, x, y), TURN_TILE * 4) == 0) continue;
    for (int row = top; row < top + TURN_TILE; ++row) {
      std::memcpy(pixel_row(shown, x, row), pixel_row(frame, x, row), TURN_TILE * 4);
    }
    return true;
  }
  return false;
}

bool lock(SDL_Surface* window) { return !SDL_MUSTLOCK(window) || SDL_LockSurface(window) == 0; }
void unlock(SDL_Surface* window) {
  if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
}

// A 5 by 7 font for the words the view writes: capitals, digits, the marks a set's name
// may hold, the replay marker's small x and the run mark's play triangle (>); bit 4 is
// the leftmost column.
constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;
using Glyph = std::array<std::uint8_t, GLYPH_H>;
struct Letter {
  char c;
  Glyph glyph;
};
constexpr Letter FONT[] = {
    {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}}, {'B', {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}},
    {'C', {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}}, {'D', {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}},
    {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}}, {'F', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}},
    {'G', {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}}, {'H', {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'I', {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}},
    {'M', {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}}, {'P', {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}},
    {'Q', {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}}, {'R', {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}},
    {'S', {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}}, {'T', {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}}, {'X', {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}},
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}}, {'x', {0x00, 0x00, 0x11, 0x0a, 0x04, 0x0a, 0x11}},
    {'>', {0x10, 0x18, 0x1c, 0x1e, 0x1c, 0x18, 0x10}},
};
// What a character the font lacks shows as: an empty box, so nothing goes missing unseen.
constexpr Glyph MISSING_GLYPH{0x1f, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1f};

Glyph glyph_of(char c) {
  for (const Letter& l : FONT) {
    if (l.c == c) return l.glyph;
  }
  if (c >= 'a' && c <= 'z') return glyph_of(static_cast<char>(c - 'a' + 'A'));
  return MISSING_GLYPH;
}

void fill_box(SDL_Surface* window, int x, int y, int w, int h, std::uint32_t pixel) {
  for (int row = y; row < y + h; ++row) std::fill_n(pixel_row(window, x, row), w, pixel);
}

// Where words go: the picture as the player reads it. Mostly that is the window's own
// picture; a page that turns a landscape window upright with CSS reads it turned, and
// a box (x, y, w, h) of the upright picture is then the window box (W - y - h, x, h, w),
// W the landscape picture's width.
struct Reading {
  const View* view;
  bool turned;  // upright words on a landscape window
};

ViewPoint read_size(const Reading& r) {
  return view_picture_size(r.turned ? VIEW_UPRIGHT : r.view->turn, r.view->scale);
}

// The window rectangle of box (x, y, w, h) of the picture as read.
SDL_Rect read_box_rect(const Reading& r, int x, int y, int w, int h) {
  const View& v = *r.view;
  if (!r.turned) {
    return SDL_Rect{static_cast<Sint16>(v.picture_x + x), static_cast<Sint16>(v.picture_y + y),
                    static_cast<Uint16>(w), static_cast<Uint16>(h)};
  }
  const int landscape_w = view_picture_size(VIEW_LANDSCAPE, v.scale).x;
  return SDL_Rect{static_cast<Sint16>(v.picture_x + landscape_w - y - h), static_cast<Sint16>(v.picture_y + x),
                  static_cast<Uint16>(h), static_cast<Uint16>(w)};
}

void fill_read_box(const Reading& r, SDL_Surface* window, int x, int y, int w, int h, std::uint32_t pixel) {
  const SDL_Rect box = read_box_rect(r, x, y, w, h);
  fill_box(window, box.x, box.y, box.w, box.h, pixel);
}

Reading reading_of(const View& view, ViewTurn reading) {
  return Reading{&view, reading == VIEW_UPRIGHT && view.turn == VIEW_LANDSCAPE};
}

constexpr int NOTICE_UNIT = 2;  // window pixels per font pixel at scale 1
constexpr int NOTICE_TOP = 8;   // font pixels from the picture's top to the notice's box

int words_width(const char* text, int unit) {
  const int glyphs = static_cast<int>(std::strlen(text));
  return glyphs > 0 ? (glyphs * (GLYPH_W + 1) - 1) * unit : 0;
}

// White words on a black box with their top left corner `left`, `top` pixels into the
// picture as it is read; in the reader's pixels, so they read left to right whichever
// way the frame lies. The window must be locked.
void draw_words_from(const Reading& r, SDL_Surface* window, const char* text, int unit, int left, int top) {
  const int text_w = words_width(text, unit);
  const SDL_PixelFormat* f = window->format;
  fill_read_box(r, window, left - 2 * unit, top - 2 * unit, text_w + 4 * unit, GLYPH_H * unit + 4 * unit,
                SDL_MapRGB(const_cast<SDL_PixelFormat*>(f), 0, 0, 0));
  const std::uint32_t ink = SDL_MapRGB(const_cast<SDL_PixelFormat*>(f), 255, 255, 255);
  for (int g = 0; text[g] != '\0'; ++g) {
    const Glyph glyph = glyph_of(text[g]);
    for (int gy = 0; gy < GLYPH_H; ++gy) {
      for (int gx = 0; gx < GLYPH_W; ++gx) {
        if ((glyph[gy] & (0x10 >> gx)) == 0) continue;
        fill_read_box(r, window, left + (g * (GLYPH_W + 1) + gx) * unit, top + gy * unit, unit, unit, ink);
      }
    }
  }
}

// The same words centred across the read picture, their top `top` pixels below its top.
void draw_words(const Reading& r, SDL_Surface* window, const char* text, int unit, int top) {
  const int left = (read_size(r).x - words_width(text, unit)) >> 1;  // floor: shift
  draw_words_from(r, window, text, unit, left, top);
}

// The marker lies where the game draws nothing of its own in either view: in the column
// of the score, past its eight digits, turned as the game's own words are (read upright).
// In the upright picture at scale 1 the digits run from x 72 to 184 (frame y 72 + 8 x 14)
// in the band y 8 to 24 (frame x 472 down to 456); the marker's box starts 6 pixels past
// them, in the middle of that band, and ends before the field's bottom border (frame y
// 264) for any marker up to "REPLAY x8".
constexpr int MARKER_LEFT = 192;  // font pixels from the upright picture's left to the marker's words
constexpr int MARKER_TOP = 12;    // and from its top

// The game's words read upright whichever way the window is turned.
Reading marker_reading(const View& view) { return Reading{&view, view.turn == VIEW_LANDSCAPE}; }

// The top left corner of the marker's words, one window pixel a font pixel, in the
// upright picture's pixels: a longer text moves left so its box stays in the picture.
ViewPoint marker_words_at(const Reading& r, const char* text) {
  const int unit = r.view->scale;
  const int room = read_size(r).x - 2 * unit - words_width(text, unit);
  return ViewPoint{std::max(2 * unit, std::min(MARKER_LEFT * unit, room)), MARKER_TOP * unit};
}

}  // namespace

void view_present(const View& view, SDL_Surface* frame, SDL_Surface* window) {
  if (frame == nullptr || window == nullptr || frame == window || !lock(window)) return;
  present_rect(view, frame, window, FrameRect{0, 0, FRAME_WIDTH, FRAME_HEIGHT});
  unlock(window);
}

int view_present_changes(const View& view, SDL_Surface* frame, SDL_Surface* shown, SDL_Surface* window,
                         SDL_Rect* rects) {
  if (frame == nullptr || shown == nullptr || window == nullptr || frame == window || !lock(window)) return 0;
  int count = 0;
  for (int ty = 0; ty < VIEW_TILES_Y; ++ty) {
    int run = -1;  // first tile of the run of changed tiles being gathered
    for (int tx = 0; tx <= VIEW_TILES_X; ++tx) {
      const bool changed = tx < VIEW_TILES_X && tile_changed(frame, shown, tx, ty);
      if (changed && run < 0) run = tx;
      if (changed || run < 0) continue;
      const FrameRect r{run * TURN_TILE, ty * TURN_TILE, (tx - run) * TURN_TILE, TURN_TILE};
      present_rect(view, frame, window, r);
      rects[count++] = window_rect(view, r);
      run = -1;
    }
  }
  unlock(window);
  return count;
}

void view_draw_pause(const View& view, SDL_Surface* window) {
  if (window == nullptr) return;
  if (!lock(window)) return;
  const ViewPoint size = view_picture_size(view.turn, view.scale);
  for (int y = 0; y < size.y; ++y) {
    std::uint32_t* row = pixel_row(window, view.picture_x, view.picture_y + y);
    for (int x = 0; x < size.x; ++x) row[x] = (row[x] >> 1) & 0x7f7f7f7fu;
  }
  const int unit = 3 * view.scale;
  const int text_h = GLYPH_H * unit;
  draw_words(reading_of(view, view.turn), window, "PAUSE", unit, (size.y - text_h) >> 1);  // floor: shift
  unlock(window);
}

namespace {

// The box of words at box_top pixels below the read picture's top, centred across it,
// as a window rectangle.
SDL_Rect words_rect(const Reading& r, const char* text, int unit, int box_top) {
  const int text_w = words_width(text, unit);
  const int left = ((read_size(r).x - text_w) >> 1) - 2 * unit;  // floor: shift
  return read_box_rect(r, left, box_top, text_w + 4 * unit, (GLYPH_H + 4) * unit);
}

void draw_boxed(const Reading& r, SDL_Surface* window, const char* text, int unit, int box_top) {
  if (window == nullptr || text == nullptr || text[0] == '\0' || !lock(window)) return;
  draw_words(r, window, text, unit, box_top + 2 * unit);
  unlock(window);
}

int notice_top(int unit) { return NOTICE_TOP * unit; }
// The middle of the read picture, as the pause look's word.
int hint_top(const Reading& r, int unit) { return (read_size(r).y - (GLYPH_H + 4) * unit) >> 1; }  // floor: shift

}  // namespace

SDL_Rect view_notice_rect(const View& view, const char* text, ViewTurn reading) {
  const int unit = NOTICE_UNIT * view.scale;
  return words_rect(reading_of(view, reading), text, unit, notice_top(unit));
}

void view_draw_notice(const View& view, SDL_Surface* window, const char* text, ViewTurn reading) {
  const int unit = NOTICE_UNIT * view.scale;
  draw_boxed(reading_of(view, reading), window, text, unit, notice_top(unit));
}

SDL_Rect view_hint_rect(const View& view, const char* text, ViewTurn reading) {
  const Reading r = reading_of(view, reading);
  const int unit = NOTICE_UNIT * view.scale;
  return words_rect(r, text, unit, hint_top(r, unit));
}

void view_draw_hint(const View& view, SDL_Surface* window, const char* text, ViewTurn reading) {
  const Reading r = reading_of(view, reading);
  const int unit = NOTICE_UNIT * view.scale;
  draw_boxed(r, window, text, unit, hint_top(r, unit));
}

namespace {

constexpr const char* LABEL_CUT = "...";  // ends a label cut to fit
constexpr int LABEL_SIDE = 2;             // font pixels of picture kept beside the label's box

// The label's box, as far above the read picture's bottom as the notice's is below its top.
int label_top(const Reading& r, int unit) { return read_size(r).y - notice_top(unit) - (GLYPH_H + 4) * unit; }

}  // namespace

std::string view_label_words(const View& view, const char* text, ViewTurn reading) {
  std::string words = text != nullptr ? text : "";
  for (char& c : words) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Glyph n's cell ends (n * (GLYPH_W + 1) - 1) font pixels in; the box adds two a side.
  const int room = read_size(reading_of(view, reading)).x / (NOTICE_UNIT * view.scale) - 2 * LABEL_SIDE - 4;
  const int fit = (room + 1) / (GLYPH_W + 1);  // truncating division: whole glyphs only
  const std::size_t cut = std::strlen(LABEL_CUT);
  if (words.size() > static_cast<std::size_t>(fit) && static_cast<std::size_t>(fit) > cut) {
    words.resize(static_cast<std::size_t>(fit) - cut);
    words += LABEL_CUT;
  }
  return words;
}

SDL_Rect view_label_rect(const View& view, const char* text, ViewTurn reading) {
  const Reading r = reading_of(view, reading);
  const int unit = NOTICE_UNIT * view.scale;
  return words_rect(r, view_label_words(view, text, reading).c_str(), unit, label_top(r, unit));
}

void view_draw_label(const View& view, SDL_Surface* window, const char* text, ViewTurn reading) {
  const Reading r = reading_of(view, reading);
  const int unit = NOTICE_UNIT * view.scale;
  draw_boxed(r, window, view_label_words(view, text, reading).c_str(), unit, label_top(r, unit));
}

namespace {

// A place with a kept run is marked beside its score on the title, as the marker lies
// past the stage's score: the ranking's rows read upright as the game's words, place p's
// eight digits from x 96 to 208 in the band y 224 + 24 (p - 1) to 240 + 24 (p - 1) of
// the upright picture at scale 1 (frame x 240 - 24 (p - 1), y 96 + 14 k). The mark's box
// starts 4 pixels past the digits, in the middle of the band.
constexpr const char* RUN_MARK = ">";
constexpr int RUN_MARK_LEFT = 214;  // font pixels from the upright picture's left to the mark
constexpr int RUN_MARK_TOP = 229;   // and from its top to place 1's mark
constexpr int RUN_MARK_ROW = 24;    // from one place's row to the next
constexpr int RUN_MARK_PLACES = 5;

}  // namespace

SDL_Rect view_run_marks_rect(const View& view) {
  const int unit = view.scale;
  const int margin = 2 * unit;  // the black box around the mark, as draw_words_from fills it
  return read_box_rect(marker_reading(view), RUN_MARK_LEFT * unit - margin, RUN_MARK_TOP * unit - margin,
                       words_width(RUN_MARK, unit) + 2 * margin,
                       ((RUN_MARK_PLACES - 1) * RUN_MARK_ROW + GLYPH_H) * unit + 2 * margin);
}

void view_draw_run_marks(const View& view, SDL_Surface* window, std::uint32_t places) {
  if (window == nullptr || places == 0 || !lock(window)) return;
  const Reading r = marker_reading(view);
  const int unit = view.scale;
  for (int place = 1; place <= RUN_MARK_PLACES; ++place) {
    if ((places & (1u << (place - 1))) == 0) continue;
    draw_words_from(r, window, RUN_MARK, unit, RUN_MARK_LEFT * unit, (RUN_MARK_TOP + (place - 1) * RUN_MARK_ROW) * unit);
  }
  unlock(window);
}

SDL_Rect view_marker_rect(const View& view, const char* text) {
  const Reading r = marker_reading(view);
  const ViewPoint at = marker_words_at(r, text);
  const int unit = view.scale;
  const int margin = 2 * unit;  // the black box around the words, as draw_words_from fills it
  return read_box_rect(r, at.x - margin, at.y - margin, words_width(text, unit) + 2 * margin, GLYPH_H * unit + 2 * margin);
}

void view_draw_marker(const View& view, SDL_Surface* window, const char* text) {
  if (window == nullptr || text == nullptr || text[0] == '\0' || !lock(window)) return;
  const Reading r = marker_reading(view);
  const ViewPoint at = marker_words_at(r, text);
  draw_words_from(r, window, text, view.scale, at.x, at.y);
  unlock(window);
}
