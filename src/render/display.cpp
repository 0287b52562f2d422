#include "render/display.h"

#include "render/frame_record.h"
#include "render/render_device.h"

#include <cstdio>
#include <cstring>
#include <new>

bool display_make_sprite_table(Display* display) {
  display->images = image_bank_create();
  bool complete = display->images != nullptr;
  for (Sprite*& sprite : display->sprites) {
    sprite = sprite_create();
    complete = complete && sprite != nullptr;
  }
  return complete;
}

namespace {

// A display without a screen; with_sprites false leaves every sprite slot none.
Display* create_logic(int width, int height, bool with_sprites) {
  auto* display = new (std::nothrow) Display{};
  if (display == nullptr) return nullptr;
  display->width = width;
  display->height = height;
  display->logic_only = 1;
  const bool complete =
      with_sprites ? display_make_sprite_table(display) : (display->images = image_bank_create()) != nullptr;
  if (!complete) {
    display_destroy(display);
    return nullptr;
  }
  return display;
}

}  // namespace

Display* display_create_logic(int width, int height) { return create_logic(width, height, true); }

Display* display_create_unseen(int width, int height) { return create_logic(width, height, false); }

void display_destroy(Display* display) {
  if (display == nullptr) return;
  image_bank_destroy(display->images);
  frame_record_destroy(display->frame);
  for (Sprite*& sprite : display->sprites) {
    sprite_destroy(sprite);
    sprite = nullptr;
  }
  // The window surface belongs to SDL and goes with SDL_Quit; an offscreen frame is ours.
  if (display->screen != display->window) surface_release(display->screen);
  surface_release(display->shown);
  delete display;
}

Sprite* sprite_at(Display* display, int index) {
  if (display == nullptr || index < 0 || index >= MAX_SPRITES) return nullptr;
  return display->sprites[index];
}

void display_hide_sprites(Display* display) {
  for (int slot = 0; slot < MAX_SPRITES; ++slot) {
    if (Sprite* sprite = sprite_at(display, slot)) sprite->visible = 0;
  }
}

void display_set_notice(Display* display, const char* text) {
  if (display == nullptr) return;
  std::snprintf(display->notice.data(), display->notice.size(), "%s", text);
  display->notice_frames = DISPLAY_NOTICE_FRAMES;
  display_request_repaint(display);  // shown with the next frame even if nothing else moves
}

void display_set_hint(Display* display, const char* text) {
  if (display == nullptr || text == nullptr || std::strncmp(display->hint.data(), text, display->hint.size() - 1) == 0) {
    return;
  }
  std::snprintf(display->hint.data(), display->hint.size(), "%s", text);
  display->hint_frames = 0;
  // The window may hold the old words, or needs the new ones even if nothing else moves.
  display_request_repaint(display);
  display->shown_valid = 0;
}

void display_set_marker(Display* display, const char* text) {
  if (display == nullptr || std::strncmp(display->marker.data(), text, display->marker.size() - 1) == 0) return;
  std::snprintf(display->marker.data(), display->marker.size(), "%s", text);
  // The old marker lies on the window (and, in the design's view, on the frame itself).
  display_request_repaint(display);
  display->shown_valid = 0;
}

void display_set_label(Display* display, const char* text) {
  if (display == nullptr || text == nullptr ||
      std::strncmp(display->label.data(), text, display->label.size() - 1) == 0) {
    return;
  }
  std::snprintf(display->label.data(), display->label.size(), "%s", text);
  // The old words lie on the window (and, in the design's view, on the frame itself).
  display_request_repaint(display);
  display->shown_valid = 0;
}

void display_set_run_marks(Display* display, std::uint32_t places) {
  if (display == nullptr || display->run_marks == places) return;
  display->run_marks = places;
  // The old marks lie on the window (and, in the design's view, on the frame itself).
  display_request_repaint(display);
  display->shown_valid = 0;
}

int display_hint_shown(const Display* display) {
  return display->hint[0] != '\0' && display->hint_frames < DISPLAY_HINT_BLINK / 2 ? 1 : 0;
}

int display_notice_age(Display* display) {
  if (display == nullptr || display->notice_frames <= 0) return 0;
  if (--display->notice_frames > 0) return 0;
  display->notice[0] = '\0';
  // The notice lies on the window (and, in the design's view, on the frame itself).
  display_request_repaint(display);
  display->shown_valid = 0;
  return 1;
}

void display_request_repaint(Display* display) {
  if (display != nullptr && display->frame != nullptr) display->frame->repaint = true;
}
