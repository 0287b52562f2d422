#include "render/frame_record.h"

#include "render/surface_format.h"

#include <algorithm>
#include <cstring>
#include <new>

FrameRecord* frame_record_create() {
  auto* record = new (std::nothrow) FrameRecord{};
  if (record == nullptr) return nullptr;
  record->slots.fill(SlotKey{});
  record->generation = 0;
  record->drawn = false;
  record->repaint = true;
  return record;
}

void frame_record_destroy(FrameRecord* record) { delete record; }

namespace {

// The float's bits, so that a scale or angle counts as changed whenever its bits do.
// Not std::bit_cast: the browser build's standard library does not have it yet.
std::uint32_t float_bits(float value) {
  std::uint32_t bits;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

constexpr std::uint32_t ONE_BITS = 0x3f800000u;  // 1.0f
constexpr std::uint32_t ZERO_BITS = 0;            // 0.0f

// A rectangle by its edges, grown to hold each slot added; empty while left >= right.
struct Bounds {
  int left, top, right, bottom;
  void add(const SlotKey& key, int width, int height) {
    if (key.image == nullptr) return;  // drew nothing
    if (key.scale_x != ONE_BITS || key.scale_y != ONE_BITS || key.angle != ZERO_BITS) {
      add_edges(0, 0, width, height);  // may reach anywhere
      return;
    }
    add_edges(key.x, key.y, key.x + key.w, key.y + key.h);
  }
  void add_edges(int l, int t, int r, int b) {
    if (l >= r || t >= b) return;
    if (left >= right) {
      left = l, top = t, right = r, bottom = b;
      return;
    }
    left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
  }
  SDL_Rect on_screen(int width, int height) const {
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, width), b = std::min(bottom, height);
    if (l >= r || t >= b) return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{static_cast<Sint16>(l), static_cast<Sint16>(t), static_cast<Uint16>(r - l),
                    static_cast<Uint16>(b - t)};
  }
};

}  // namespace

SlotKey slot_key(const Sprite& sprite) {
  if (sprite.visible != 1 || sprite.image == nullptr) return SlotKey{};
  const SDL_Surface* image = sprite.image;
  const SDL_PixelFormat* f = image->format;
  const bool blends = (image->flags & SDL_SRCALPHA) != 0 && (f->Amask != 0 || surface_alpha(image) != 255);
  return SlotKey{image,
                 blends,
                 (image->flags & SDL_SRCCOLORKEY) != 0,
                 surface_colorkey(image),
                 surface_alpha(image),
                 sprite.x,
                 sprite.y,
                 sprite.w,
                 sprite.h,
                 sprite.src_x,
                 sprite.src_y,
                 float_bits(sprite.scale_x),
                 float_bits(sprite.scale_y),
                 float_bits(sprite.angle),
                 sprite.alpha};
}

bool frame_record_update(FrameRecord* record, const Display& display) {
  bool whole = record->repaint || !record->drawn;
  const std::uint32_t generation = display.images != nullptr ? display.images->generation : 0;
  if (generation != record->generation) whole = true;
  record->generation = generation;
  bool changed = whole;
  Bounds area{0, 0, 0, 0};
  if (whole) area.add_edges(0, 0, display.width, display.height);
  for (int i = 0; i < MAX_SPRITES; ++i) {
    const SlotKey key = slot_key(*display.sprites[i]);
    if (key == record->slots[i]) continue;
    area.add(record->slots[i], display.width, display.height);
    area.add(key, display.width, display.height);
    record->slots[i] = key;
    changed = true;
  }
  record->repaint = false;
  record->changed = area.on_screen(display.width, display.height);
  // A slot that changed without drawing anywhere before or after still counts as a
  // change (the frame is drawn), over an empty rectangle.
  return changed;
}

bool frame_opaque_cover(const Display& display, SDL_Rect* cover) {
  const SDL_Surface* screen = display.screen;
  for (const Sprite* sprite : display.sprites) {
    if (sprite->visible != 1 || sprite->image == nullptr) continue;
    // Only the first sprite drawn counts: everything after it is drawn over it.
    const bool plain = sprite->scale_x == 1.0f && sprite->scale_y == 1.0f && sprite->angle == 0.0f;
    // At alpha 255 the plain path switches per-surface blending off for the blit.
    if (!plain || sprite->alpha != 255) return false;
    // Without alpha channel or colour key, and with per-surface blending off or opaque,
    // the library (or copy_blit_xrgb) writes every pixel of the rectangle.
    const SDL_Surface* image = sprite->image;
    if (image->format->Amask != 0 || (image->flags & SDL_SRCCOLORKEY) != 0) return false;
    // The rectangles the plain path hands the library, clipped the way it clips them.
    int x = static_cast<Sint16>(sprite->x), y = static_cast<Sint16>(sprite->y);
    int sx = static_cast<Sint16>(sprite->src_x), sy = static_cast<Sint16>(sprite->src_y);
    int w = static_cast<Uint16>(sprite->w), h = static_cast<Uint16>(sprite->h);
    if (sx < 0) {
      w += sx;
      x -= sx;
      sx = 0;
    }
    if (sy < 0) {
      h += sy;
      y -= sy;
      sy = 0;
    }
    w = std::min(w, image->w - sx);
    h = std::min(h, image->h - sy);
    const SDL_Rect& clip = screen->clip_rect;
    const int left = std::max(x, static_cast<int>(clip.x));
    const int top = std::max(y, static_cast<int>(clip.y));
    const int right = std::min(x + w, clip.x + clip.w);
    const int bottom = std::min(y + h, clip.y + clip.h);
    if (right <= left || bottom <= top) return false;
    *cover = SDL_Rect{static_cast<Sint16>(left), static_cast<Sint16>(top),
                      static_cast<Uint16>(right - left), static_cast<Uint16>(bottom - top)};
    return true;
  }
  return false;
}
