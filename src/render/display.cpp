#include "render/display.h"

#include "render/frame_record.h"
#include "render/rotozoom.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The image bank and the 1024 sprites every display has. False when any is missing.
bool make_sprite_table(Display* display) {
  display->images = image_bank_create();
  bool complete = display->images != nullptr;
  for (Sprite*& sprite : display->sprites) {
    sprite = sprite_create();
    complete = complete && sprite != nullptr;
  }
  return complete;
}

// A display without a screen; with_sprites false leaves every sprite slot none.
Display* create_logic(int width, int height, bool with_sprites) {
  auto* display = new (std::nothrow) Display{};
  if (display == nullptr) return nullptr;
  display->width = width;
  display->height = height;
  display->logic_only = 1;
  const bool complete = with_sprites ? make_sprite_table(display) : (display->images = image_bank_create()) != nullptr;
  if (!complete) {
    display_destroy(display);
    return nullptr;
  }
  return display;
}

}  // namespace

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
  display->frame = frame_record_create();
  const bool table = make_sprite_table(display);
  const bool complete = table && display->screen != nullptr && display->frame != nullptr;
  // Everything above the display assumes the whole record exists, so a part missing
  // makes the whole display missing; the caller reports it.
  if (!complete) {
    display_destroy(display);
    return nullptr;
  }
  return display;
}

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
  if (display->screen != display->window) SDL_FreeSurface(display->screen);
  SDL_FreeSurface(display->shown);
  delete display;
}

void display_set_caption(Display*, const char* text) { SDL_WM_SetCaption(text, text); }

Sprite* sprite_at(Display* display, int index) {
  if (display == nullptr || index < 0 || index >= MAX_SPRITES) return nullptr;
  return display->sprites[index];
}

void display_hide_sprites(Display* display) {
  for (int slot = 0; slot < MAX_SPRITES; ++slot) {
    if (Sprite* sprite = sprite_at(display, slot)) sprite->visible = 0;
  }
}

// Counts one presented frame of the hint; where it comes on or goes off with its blink,
// the next frame is drawn and shown whole.
static void hint_age(Display* display) {
  if (display->hint[0] == '\0') return;
  display->hint_frames = (display->hint_frames + 1) % DISPLAY_HINT_BLINK;
  if (display->hint_frames % (DISPLAY_HINT_BLINK / 2) == 0) {
    display_request_repaint(display);
    display->shown_valid = 0;
  }
}

void display_present(Display* display) {
  if (display == nullptr || display->screen == nullptr) return;  // no video mode could be set
  display_notice_age(display);
  hint_age(display);
  if (display_draw_frame(display) == 0) return;  // the window already shows this frame
  display_show(display);
}

int display_draw_frame(Display* display) {
  if (!frame_record_update(display->frame, *display)) return 0;
  const bool first = !display->frame->drawn;
  display_draw_sprites(display);
  display->frame->drawn = true;
  // The first frame lies over whatever the window held, the next over the clear value:
  // the two can differ even when the sprite table does not.
  display->frame->repaint = first;
  return 1;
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

namespace {

// The clear that used to follow each shown frame, done just before the next one, so the
// screen keeps the frame on show meanwhile. Not SDL_MapRGB, which would clear the bits no
// colour uses: the frames' pixels have always had them set. The part an opaque first
// sprite is about to cover is left out.
void clear_for_next_frame(Display* display) {
  SDL_Surface* screen = display->screen;
  const SDL_PixelFormat& format = *screen->format;
  const std::uint32_t clear = clear_pixel_for(format.Rmask, format.Gmask, format.Bmask);
  SDL_Rect cover{};
  if (!frame_opaque_cover(*display, &cover)) {
    SDL_FillRect(screen, nullptr, clear);
    return;
  }
  const SDL_Rect& clip = screen->clip_rect;
  const int cover_right = cover.x + cover.w, cover_bottom = cover.y + cover.h;
  const int clip_right = clip.x + clip.w, clip_bottom = clip.y + clip.h;
  // Above and below the cover across the whole width, then left and right of it.
  SDL_Rect bands[4] = {
      {clip.x, clip.y, clip.w, static_cast<Uint16>(cover.y - clip.y)},
      {clip.x, static_cast<Sint16>(cover_bottom), clip.w,
       static_cast<Uint16>(clip_bottom - cover_bottom)},
      {clip.x, cover.y, static_cast<Uint16>(cover.x - clip.x), cover.h},
      {static_cast<Sint16>(cover_right), cover.y, static_cast<Uint16>(clip_right - cover_right),
       cover.h},
  };
  for (SDL_Rect& band : bands) {
    if (band.w > 0 && band.h > 0) SDL_FillRect(screen, &band, clear);
  }
}

}  // namespace

void display_draw_sprites(Display* display) {
  if (display->frame == nullptr || display->frame->drawn) clear_for_next_frame(display);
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
