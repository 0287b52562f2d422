/*
 * Makes and frees single sprites, and points the sprite in a display's slot at a picture and
 * rectangle.
 */
#include "render/display.h"

#include <new>

Sprite* sprite_create() {
  // Fields without a default are zeroed; their owner sets them before showing the sprite.
  auto* sprite = new (std::nothrow) Sprite{};
  if (sprite == nullptr) return nullptr;
  sprite->image_slot = -1;
  sprite->visible = 0;
  // Zero-filled scales would make the rotozoom plan refuse the sprite.
  sprite->scale_x = 1.0f;
  sprite->scale_y = 1.0f;
  sprite->angle = 0.0f;
  sprite->image = nullptr;
  return sprite;
}

void sprite_destroy(Sprite* sprite) { delete sprite; }

// Scale and angle keep their earlier values, so a turned sprite stays turned. Returns null when
// the slot yields no sprite.
Sprite* sprite_put(Display* display, int slot, int image_slot, const SpriteRect& r, int visible) {
  Sprite* sprite = sprite_at(display, slot);
  if (sprite == nullptr) return nullptr;
  sprite->image_slot = image_slot;
  sprite->visible = visible;
  sprite->x = r.x;
  sprite->y = r.y;
  sprite->w = r.w;
  sprite->h = r.h;
  sprite->src_x = r.src_x;
  sprite->src_y = r.src_y;
  sprite->alpha = 255;
  sprite->image = image_at(display, image_slot);
  return sprite;
}
