#include "render/rotozoom.h"

#include "render/alpha_blit.h"

#include "fixed/fixed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 1024 x 1024: divided by a scale in 1/1024 it gives the inverse scale in 1/1024.
constexpr std::int64_t INVERSE_DIVIDEND = 1048576;

// Truncates toward zero into an int32; false for NaN or a value that does not fit.
bool trunc_to_int32(float v, std::int32_t* out) {
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// Holds a surface's pixels still while we read or write them raw.
class SurfaceLock {
 public:
  explicit SurfaceLock(SDL_Surface* s) : s_(s) {
    ok_ = !SDL_MUSTLOCK(s_) || SDL_LockSurface(s_) == 0;
  }
  ~SurfaceLock() {
    if (ok_ && SDL_MUSTLOCK(s_)) SDL_UnlockSurface(s_);
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  bool ok() const { return ok_; }

 private:
  SDL_Surface* s_;
  bool ok_ = false;
};

// Frees a temporary surface when the call ends.
struct SurfaceFree {
  SDL_Surface* s;
  ~SurfaceFree() { SDL_FreeSurface(s); }
};

// The 32-bit layout with red, green, blue, alpha bytes in that order in memory; images
// in any other layout are converted to it before they are read raw.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
constexpr Uint32 RGBA_RMASK = 0xff000000u, RGBA_GMASK = 0x00ff0000u;
constexpr Uint32 RGBA_BMASK = 0x0000ff00u, RGBA_AMASK = 0x000000ffu;
#else
constexpr Uint32 RGBA_RMASK = 0x000000ffu, RGBA_GMASK = 0x0000ff00u;
constexpr Uint32 RGBA_BMASK = 0x00ff0000u, RGBA_AMASK = 0xff000000u;
#endif

// Division rounding toward minus and plus infinity; d > 0.
std::int64_t floor_div(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;  // toward zero
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
std::int64_t ceil_div(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;  // toward zero
  return (n % d != 0 && n > 0) ? q + 1 : q;
}

// Columns first..end-1 of a row, within 0..side, where start + i x step lies in [lo, hi).
struct Span {
  std::int64_t first;
  std::int64_t end;
};

Span inside_span(std::int64_t start, std::int64_t step, std::int64_t lo, std::int64_t hi,
                 std::int64_t side) {
  Span span{0, side};
  if (hi <= lo) return Span{0, 0};
  if (step == 0) return (start >= lo && start < hi) ? span : Span{0, 0};
  if (step > 0) {
    // start + i step >= lo and start + i step <= hi - 1
    span.first = ceil_div(lo - start, step);
    span.end = floor_div(hi - 1 - start, step) + 1;
  } else {
    span.first = ceil_div(start - (hi - 1), -step);
    span.end = floor_div(start - lo, -step) + 1;
  }
  span.first = std::clamp<std::int64_t>(span.first, 0, side);
  span.end = std::clamp<std::int64_t>(span.end, span.first, side);
  return span;
}

}  // namespace

bool rotozoom_plan(std::int32_t w, std::int32_t h, float scale_x, float scale_y, float angle,
                   RotozoomPlan* plan) {
  std::int32_t zx = 0;
  std::int32_t zy = 0;
  if (!trunc_to_int32(scale_x * 1024.0f, &zx) || !trunc_to_int32(scale_y * 1024.0f, &zy)) {
    return false;
  }
  if (zx == 0 || zy == 0) return false;  // below 1/1024: nothing to see, and no division
  if (!std::isfinite(angle)) return false;
  // Truncate toward zero, then reduce; fmod is exact, so this equals (int)angle % 360
  // wherever that fits, and mod360 folds negative angles into 0..359.
  const auto a = mod360(static_cast<std::int32_t>(std::fmod(std::trunc(angle), 360.0f)));

  // Products are taken in 64 bits; every division truncates toward zero.
  const std::int64_t ix = INVERSE_DIVIDEND / zx;
  const std::int64_t iy = INVERSE_DIVIDEND / zy;
  const std::int64_t sin_a = SIN_TABLE[a];
  const std::int64_t cos_a = COS_TABLE[a];

  std::int64_t side = 0;
  if (a == 0) {
    side = std::max(std::int64_t{zx} * w, std::int64_t{zy} * h) >> 10;  // floor
  } else {
    std::int32_t kx = 0;
    std::int32_t ky = 0;
    if (!trunc_to_int32(scale_x * static_cast<float>(ROOT2_FIXED), &kx) ||
        !trunc_to_int32(scale_y * static_cast<float>(ROOT2_FIXED), &ky)) {
      return false;
    }
    side = std::max(std::int64_t{w} * kx, std::int64_t{h} * ky) >> 10;  // floor
  }
  if (side <= 0 || side > ROTOZOOM_MAX_SIDE) return false;

  const std::int64_t hx = ix * -side / 2;
  const std::int64_t hy = iy * -side / 2;
  plan->side = static_cast<std::int32_t>(side);
  plan->du_col = ix * cos_a / FIXED_ONE;
  plan->dv_col = ix * sin_a / FIXED_ONE;
  plan->du_row = -(iy * sin_a / FIXED_ONE);
  plan->dv_row = iy * cos_a / FIXED_ONE;
  plan->u_start = (hx * cos_a - hy * sin_a) / FIXED_ONE + std::int64_t{w >> 1} * FIXED_ONE;
  plan->v_start = (hx * sin_a + hy * cos_a) / FIXED_ONE + std::int64_t{h >> 1} * FIXED_ONE;
  return true;
}

void rotozoom_fill(const RotozoomPlan& plan, const PixelSource& source, std::int32_t src_x,
                   std::int32_t src_y, std::int32_t w, std::int32_t h, void* buffer,
                   std::int32_t buffer_pitch) {
  // The usable walk is the part of the rectangle that lies inside the image: a column
  // src_x + (u >> 10) is inside 0..width-1 exactly when u is inside [u_lo, u_hi).
  const std::int64_t sx = src_x;
  const std::int64_t sy = src_y;
  const std::int64_t u_lo = std::max<std::int64_t>(0, -sx) * FIXED_ONE;
  const std::int64_t u_hi = std::min<std::int64_t>(w, source.width - sx) * FIXED_ONE;
  const std::int64_t v_lo = std::max<std::int64_t>(0, -sy) * FIXED_ONE;
  const std::int64_t v_hi = std::min<std::int64_t>(h, source.height - sy) * FIXED_ONE;

  const auto* src = static_cast<const std::uint8_t*>(source.pixels);
  const std::int64_t src_pitch = source.pitch;
  // Byte offset of the rectangle's top-left from the image's, kept as a number: it may
  // lie outside the image, and only offsets of pixels inside it are ever dereferenced.
  const std::int64_t origin = sy * src_pitch + sx * 4;
  auto* out_row = static_cast<std::uint8_t*>(buffer);
  std::int64_t u_row = plan.u_start;
  std::int64_t v_row = plan.v_start;
  for (std::int32_t j = 0; j < plan.side; ++j) {
    auto* out = reinterpret_cast<std::uint32_t*>(out_row);
    // Along a row u and v are linear in the column, so the columns that read the source
    // form one run; everything before and after it is transparent.
    const Span su = inside_span(u_row, plan.du_col, u_lo, u_hi, plan.side);
    const Span sv = inside_span(v_row, plan.dv_col, v_lo, v_hi, plan.side);
    const std::int64_t first = std::max(su.first, sv.first);
    const std::int64_t end = std::max(first, std::min(su.end, sv.end));
    std::int64_t i = 0;
    for (; i < first; ++i) out[i] = 0;
    std::int64_t u = u_row + first * plan.du_col;
    std::int64_t v = v_row + first * plan.dv_col;
    for (; i < end; ++i) {
      // >> 10 floors; u and v are not negative here. The offset is summed as a number
      // first: origin alone may point outside the image.
      std::memcpy(&out[i], src + (origin + (v >> 10) * src_pitch + (u >> 10) * 4), sizeof(std::uint32_t));
      u += plan.du_col;
      v += plan.dv_col;
    }
    for (; i < plan.side; ++i) out[i] = 0;
    u_row += plan.du_row;
    v_row += plan.dv_row;
    out_row += buffer_pitch;
  }
}

void sprite_draw_rotozoom(Display* display, const Sprite* sprite) {
  if (display == nullptr || sprite == nullptr) return;
  if (sprite->visible == 0 || sprite->image == nullptr) return;
  RotozoomPlan plan{};
  if (!rotozoom_plan(sprite->w, sprite->h, sprite->scale_x, sprite->scale_y, sprite->angle,
                     &plan)) {
    return;
  }

  // Words are copied unchanged, so the buffer takes the image's own layout when the image
  // is 32-bit with an alpha channel (the sprite sheet as stored); anything else is read
  // through a converted copy in RGBA byte order.
  SDL_Surface* image = sprite->image;
  const SDL_PixelFormat* f = image->format;
  const bool raw = f->BytesPerPixel == 4 && f->Amask != 0;
  SDL_Surface* buffer =
      raw ? SDL_CreateRGBSurface(SDL_SWSURFACE, plan.side, plan.side, 32, f->Rmask, f->Gmask,
                                 f->Bmask, f->Amask)
          : SDL_CreateRGBSurface(SDL_SWSURFACE, plan.side, plan.side, 32, RGBA_RMASK,
                                 RGBA_GMASK, RGBA_BMASK, RGBA_AMASK);
  if (buffer == nullptr) return;
  const SurfaceFree free_buffer{buffer};
  SDL_Surface* source = image;
  SDL_Surface* converted = nullptr;
  if (!raw) {
    // Converting into a layout with alpha turns a colour key into transparent pixels.
    converted = SDL_ConvertSurface(image, buffer->format, SDL_SWSURFACE);
    if (converted == nullptr) return;
    source = converted;
  }
  const SurfaceFree free_converted{converted};  // SDL_FreeSurface ignores none

  // Every buffer pixel is written by the fill, so the buffer needs no clearing first.
  {
    SurfaceLock source_lock(source);
    SurfaceLock buffer_lock(buffer);
    if (!source_lock.ok() || !buffer_lock.ok()) return;
    const PixelSource pixels{source->pixels, source->pitch, source->w, source->h};
    rotozoom_fill(plan, pixels, sprite->src_x, sprite->src_y, sprite->w, sprite->h,
                  buffer->pixels, buffer->pitch);
  }

  // The buffer's centre lands on the centre of the sprite's unscaled rectangle (the
  // halves truncate toward zero). The library's rectangle holds 16-bit values.
  SDL_Rect from{0, 0, static_cast<Uint16>(plan.side), static_cast<Uint16>(plan.side)};
  SDL_Rect to{static_cast<Sint16>(sprite->x + sprite->w / 2 - plan.side / 2),
              static_cast<Sint16>(sprite->y + sprite->h / 2 - plan.side / 2),
              static_cast<Uint16>(plan.side), static_cast<Uint16>(plan.side)};
  if (!alpha_blit_rgba_over_xrgb(buffer, &from, display->screen, &to)) {
    SDL_BlitSurface(buffer, &from, display->screen, &to);
  }
}
