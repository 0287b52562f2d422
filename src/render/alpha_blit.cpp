/*
 * Blits between 32-bit surfaces by writing their pixels directly. Each entry point first checks
 * formats, flags and locks, then clips, then walks the rows that are left. The blend takes a row
 * run by run when a usable run table is given and as one span otherwise; the copy moves whole
 * rows. A refusal comes before dstrect is changed, so the caller can still hand the same
 * rectangles to SDL.
 */
#include "render/alpha_blit.h"

#include "render/blend_span.h"
#include "render/surface_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool is_rgba_bytes(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0x000000ffu && f->Gmask == 0x0000ff00u &&
         f->Bmask == 0x00ff0000u && f->Amask == 0xff000000u &&
         (s->flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY | SDL_RLEACCEL)) == SDL_SRCALPHA;
}

bool is_xrgb(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0x00ff0000u && f->Gmask == 0x0000ff00u &&
         f->Bmask == 0x000000ffu && f->Amask == 0;
}

bool raw_access(const SDL_Surface* src, const SDL_Surface* dst) {
  return !SDL_MUSTLOCK(src) && !SDL_MUSTLOCK(dst) && src->locked == 0 && dst->locked == 0;
}

// The part of the blit that lands, clipped exactly as SDL_UpperBlit does it: the source
// rectangle against the picture, then the destination against the screen's clip
// rectangle. Writes dstrect back like the library; false when nothing lands.
struct Clipped {
  int src_x, src_y, w, h;
};
// For example, source x -3 and w 10 aimed at screen x 5 become source x 0, w 7, screen x 8. A clip
// rectangle starting at 10 then takes 2 more: source x 2, w 5, screen x 10.
bool clip_like_sdl(const SDL_Surface* src, const SDL_Rect* srcrect, const SDL_Surface* dst,
                   SDL_Rect* dstrect, Clipped* out) {
  int src_x = srcrect->x, w = srcrect->w;
  if (src_x < 0) {
    w += src_x;
    dstrect->x -= src_x;
    src_x = 0;
  }
  if (src->w - src_x < w) w = src->w - src_x;
  int src_y = srcrect->y, h = srcrect->h;
  if (src_y < 0) {
    h += src_y;
    dstrect->y -= src_y;
    src_y = 0;
  }
  if (src->h - src_y < h) h = src->h - src_y;
  const SDL_Rect& clip = dst->clip_rect;
  int over = clip.x - dstrect->x;
  if (over > 0) {
    w -= over;
    dstrect->x += over;
    src_x += over;
  }
  // Measured after the left trim, since it needs the moved x and the reduced w; only the width
  // shrinks.
  over = dstrect->x + w - clip.x - clip.w;
  if (over > 0) w -= over;
  over = clip.y - dstrect->y;
  if (over > 0) {
    h -= over;
    dstrect->y += over;
    src_y += over;
  }
  over = dstrect->y + h - clip.y - clip.h;
  if (over > 0) h -= over;
  // Tested while still signed: a width of -1 cast to Uint16 would be 65535.
  if (w <= 0 || h <= 0) {
    dstrect->w = 0;
    dstrect->h = 0;
    return false;
  }
  dstrect->w = static_cast<Uint16>(w);
  dstrect->h = static_cast<Uint16>(h);
  *out = Clipped{src_x, src_y, w, h};
  return true;
}

const Uint8* source_at(const SDL_Surface* s, int x, int y) {
  return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
}
Uint8* screen_at(SDL_Surface* s, int x, int y) {
  return static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
}

// One row of the picture through its runs, columns x .. x + w.
void blend_row_by_runs(const ImageRuns& runs, int y, int x, int w, const std::uint32_t* from,
                       std::uint32_t* to) {
  const int end = x + w;
  // Only the first run is searched for; ++i then steps to the next one. With x 5 and w 10, a first
  // run ending at column 8 gives n 3, and the last is cut at column 15.
  std::uint32_t i = image_runs_find(runs, y, x);
  for (int at = x; at < end; ++i) {
    const int stop = std::min(run_end(runs, y, i), end);
    const int n = stop - at;
    switch (run_kind(runs.runs[i])) {
      case RUN_SOLID: solid_span(from + (at - x), to + (at - x), n); break;
      case RUN_BLEND: partial_span(from + (at - x), to + (at - x), n); break;
      // The pixels of an even run are equal, so its first visible one stands for all.
      case RUN_EVEN: even_span(from[at - x], to + (at - x), n); break;
      default: break;  // fully transparent: the screen stays as it is
    }
    at = stop;
  }
}

}  // namespace

int alpha_blit_rgba_over_xrgb(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst,
                              SDL_Rect* dstrect, const ImageRuns* runs) {
  if (src == nullptr || srcrect == nullptr || dst == nullptr || dstrect == nullptr) return 0;
  if (!is_rgba_bytes(src) || !is_xrgb(dst) || !raw_access(src, dst)) return 0;
  Clipped c{};
  // Nothing to draw still counts as handled, so the caller does not blit again.
  if (!clip_like_sdl(src, srcrect, dst, dstrect, &c)) return 1;
  // A table of another size would be indexed with the wrong rows and columns, so the plain span
  // blend takes over.
  if (runs != nullptr && (runs->width != src->w || runs->height != src->h)) runs = nullptr;

  const Uint8* src_row = source_at(src, c.src_x, c.src_y);
  Uint8* dst_row = screen_at(dst, dstrect->x, dstrect->y);
  for (int row = 0; row < c.h; ++row, src_row += src->pitch, dst_row += dst->pitch) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(src_row);
    auto* to = reinterpret_cast<std::uint32_t*>(dst_row);
    if (runs != nullptr) {
      blend_row_by_runs(*runs, c.src_y + row, c.src_x, c.w, from, to);
    } else {
      blend_span(from, to, c.w);
    }
  }
  return 1;
}

// A surface onto itself is refused because memcpy must not be given overlapping rows.
bool blit_is_copy(const SDL_Surface* src, const SDL_Surface* dst) {
  if (src == nullptr || dst == nullptr || src == dst) return false;
  const bool blended = (src->flags & SDL_SRCALPHA) != 0 && surface_alpha(src) != SDL_ALPHA_OPAQUE;
  return is_xrgb(src) && is_xrgb(dst) && (src->flags & SDL_SRCCOLORKEY) == 0 && !blended;
}

int copy_blit_xrgb(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  if (src == nullptr || srcrect == nullptr || dst == nullptr || dstrect == nullptr) return 0;
  if (!blit_is_copy(src, dst) || !raw_access(src, dst)) return 0;
  Clipped c{};
  if (!clip_like_sdl(src, srcrect, dst, dstrect, &c)) return 1;
  const Uint8* src_row = source_at(src, c.src_x, c.src_y);
  Uint8* dst_row = screen_at(dst, dstrect->x, dstrect->y);
  const std::size_t bytes = static_cast<std::size_t>(c.w) * 4;
  // Rows advance by each surface's own pitch, which can be more than w * 4 bytes.
  for (int row = 0; row < c.h; ++row, src_row += src->pitch, dst_row += dst->pitch) {
    std::memcpy(dst_row, src_row, bytes);
  }
  return 1;
}
