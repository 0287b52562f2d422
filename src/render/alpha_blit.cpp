#include "render/alpha_blit.h"

#include <cstdint>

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

// One channel as the library blends it, in unsigned 32-bit arithmetic: a source darker
// than the screen wraps around, and for the blue channel that wrap shows up as a 1 in
// the pixel's unused top byte.
inline std::uint32_t blend(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
  return (((s - d) * a + 255) >> 8) + d;
}

}  // namespace

int alpha_blit_rgba_over_xrgb(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  if (src == nullptr || srcrect == nullptr || dst == nullptr || dstrect == nullptr) return 0;
  if (!is_rgba_bytes(src) || !is_xrgb(dst) || SDL_MUSTLOCK(src) || SDL_MUSTLOCK(dst) || src->locked ||
      dst->locked) {
    return 0;
  }

  // Clipping exactly as SDL_UpperBlit does it: the source rectangle against the
  // picture, then the destination against the screen's clip rectangle.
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
  if (w <= 0 || h <= 0) {
    dstrect->w = 0;
    dstrect->h = 0;
    return 1;
  }
  dstrect->w = static_cast<Uint16>(w);
  dstrect->h = static_cast<Uint16>(h);

  const Uint8* src_row = static_cast<const Uint8*>(src->pixels) + src_y * src->pitch + src_x * 4;
  Uint8* dst_row = static_cast<Uint8*>(dst->pixels) + dstrect->y * dst->pitch + dstrect->x * 4;
  for (int row = 0; row < h; ++row, src_row += src->pitch, dst_row += dst->pitch) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(src_row);
    auto* to = reinterpret_cast<std::uint32_t*>(dst_row);
    for (int col = 0; col < w; ++col) {
      const std::uint32_t s = from[col];
      const std::uint32_t a = s >> 24;
      const std::uint32_t d = to[col];
      const std::uint32_t r = blend(s & 0xff, (d >> 16) & 0xff, a);
      const std::uint32_t g = blend((s >> 8) & 0xff, (d >> 8) & 0xff, a);
      const std::uint32_t b = blend((s >> 16) & 0xff, d & 0xff, a);
      // A fully transparent source pixel leaves the screen pixel as it was.
      to[col] = a == 0 ? d : (r << 16) | (g << 8) | b;
    }
  }
  return 1;
}
