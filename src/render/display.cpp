#include "render/display.h"

#include "render/rotozoom.h"

#include <new>

Display* display_create(int width, int height, int bpp) {
  return display_create_with_view(width, height, bpp, view_default());
}

Display* display_create_with_view(int width, int height, int bpp, const View& view) {
  auto* display = new (std::nothrow) Display{};
  if (display == nullptr) return nullptr;
  display->width = width;
  display->height = height;
  display->bpp = bpp;
  if (display_set_view(display, view) == 0) {
    display->screen = nullptr;
    display->window = nullptr;
  }
  display->images = image_bank_create();
  bool complete = display->screen != nullptr && display->images != nullptr;
  for (Sprite*& sprite : display->sprites) {
    sprite = sprite_create();
    complete = complete && sprite != nullptr;
  }
  // Everything above the display assumes the whole record exists, so a part missing
  // makes the whole display missing; the caller reports it.
  if (!complete) {
    display_destroy(display);
    return nullptr;
  }
  return display;
}

void display_destroy(Display* display) {
  if (display == nullptr) return;
  image_bank_destroy(display->images);
  for (Sprite*& sprite : display->sprites) {
    sprite_destroy(sprite);
    sprite = nullptr;
  }
  // The window surface belongs to SDL and goes with SDL_Quit; an offscreen frame is ours.
  if (display->screen != display->window) SDL_FreeSurface(display->screen);
  SDL_FreeSurface(display->shown);
  delete display;
}

void display_set_caption(Display*, const char* text) { SDL_WM_SetCaption(text, text); }

Sprite* sprite_at(Display* display, int index) {
  if (display == nullptr || index < 0 || index >= MAX_SPRITES) return nullptr;
  return display->sprites[index];
}

void display_present(Display* display) {
  display_draw_sprites(display);
  display_show(display);
  // Raw value, deliberately not mapped through the screen's format.
  SDL_FillRect(display->screen, nullptr, CLEAR_PIXEL);
}

void display_draw_sprites(Display* display) {
  for (const Sprite* sprite : display->sprites) {
    if (sprite->visible != 1 || sprite->image == nullptr) continue;
    // Exact comparisons: any other value, an angle of 360.0 included, is transformed.
    if (sprite->scale_x == 1.0f && sprite->scale_y == 1.0f && sprite->angle == 0.0f) {
      sprite_draw_plain(display, sprite);
    } else {
      sprite_draw_rotozoom(display, sprite);
    }
  }
}
