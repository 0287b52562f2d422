// The display's drawing half: the window it opens and the frames it draws and shows.
// A display made for the logic alone (display.cpp) never comes here.
#include "render/display.h"

#include "render/frame_record.h"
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
  display->frame = frame_record_create();
  const bool table = display_make_sprite_table(display);
  const bool complete = table && display->screen != nullptr && display->frame != nullptr;
  // Everything above the display assumes the whole record exists, so a part missing
  // makes the whole display missing; the caller reports it.
  if (!complete) {
    display_destroy(display);
    return nullptr;
  }
  return display;
}

void display_set_caption(Display*, const char* text) { SDL_WM_SetCaption(text, text); }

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
