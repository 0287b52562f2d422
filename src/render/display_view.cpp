// The display's output step: the video mode for a view, and the finished frame put into
// the window, turned and scaled when the view asks for it.
#include "render/display.h"
#include "render/frame_record.h"

#include <array>
#include <cstring>

namespace {

SDL_Surface* open_window(const View& view, int bpp) {
  const Uint32 flags = view.fullscreen != 0 ? SDL_FULLSCREEN : 0;  // software surface
  return SDL_SetVideoMode(view.window_w, view.window_h, bpp, flags);
}

// A frame in the window's own pixel format, so pictures converted for one suit the other
// and the view copies pixels without conversion.
SDL_Surface* create_frame(const Display* display, const SDL_Surface* window) {
  const SDL_PixelFormat* f = window->format;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, display->width, display->height, f->BitsPerPixel,
                              f->Rmask, f->Gmask, f->Bmask, 0);
}

void copy_frame(SDL_Surface* from, SDL_Surface* to) {
  for (int y = 0; y < from->h; ++y) {
    std::memcpy(static_cast<Uint8*>(to->pixels) + y * to->pitch,
                static_cast<const Uint8*>(from->pixels) + y * from->pitch, static_cast<std::size_t>(from->w) * 4);
  }
}

void show_picture(Display* display) {
  const View& v = display->view;
  const ViewPoint size = view_picture_size(v.turn, v.scale);
  SDL_UpdateRect(display->window, v.picture_x, v.picture_y, static_cast<Uint32>(size.x),
                 static_cast<Uint32>(size.y));
}

ViewTurn reading(const Display* display) {
  return display->read_upright != 0 ? VIEW_UPRIGHT : display->view.turn;
}

}  // namespace

void display_set_read_upright(Display* display, int upright) {
  if (display == nullptr) return;
  display->read_upright = upright != 0 ? 1 : 0;
  display_request_repaint(display);
}

int display_set_view(Display* display, const View& view) {
  if (display == nullptr) return 0;
  const View previous = display->view;
  const bool had_window = display->window != nullptr;
  SDL_Surface* window = open_window(view, display->bpp);
  if (window == nullptr) {
    // The old surface is gone with the failed call; try to get the old mode back.
    if (had_window) window = open_window(previous, display->bpp);
    if (window == nullptr) {
      if (display->screen != display->window) SDL_FreeSurface(display->screen);
      display->screen = nullptr;
      display->window = nullptr;
      return 0;
    }
    // An offscreen frame stays; a frame that was the window surface is that surface again.
    if (display->screen == display->window) display->screen = window;
    display->window = window;
    return 0;
  }
  SDL_Surface* offscreen = display->screen != display->window ? display->screen : nullptr;
  display->window = window;
  display->view = view;
  display->shown_valid = 0;
  display_request_repaint(display);  // a new surface holds none of the last frame
  if (view_is_identity(view) && display->width == FRAME_WIDTH && display->height == FRAME_HEIGHT) {
    SDL_FreeSurface(offscreen);
    SDL_FreeSurface(display->shown);
    display->shown = nullptr;
    display->screen = window;
    return 1;
  }
  if (offscreen == nullptr) offscreen = create_frame(display, window);
  if (display->shown == nullptr) display->shown = create_frame(display, window);
  display->screen = offscreen;
  if (offscreen == nullptr) return 0;
  SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));  // black around the picture
  SDL_UpdateRect(window, 0, 0, 0, 0);
  return 1;
}

// The words over the presented picture: the hint in the middle, the replay's marker past
// the score, the title's run marks, the label along the bottom, the notice on top.
static void draw_words_over(Display* display) {
  if (display_hint_shown(display) != 0) {
    view_draw_hint(display->view, display->window, display->hint.data(), reading(display));
  }
  view_draw_marker(display->view, display->window, display->marker.data());
  view_draw_run_marks(display->view, display->window, display->run_marks);
  view_draw_label(display->view, display->window, display->label.data(), reading(display));
  view_draw_notice(display->view, display->window, display->notice.data(), reading(display));
}

void display_show(Display* display) {
  const char* notice = display->notice.data();
  const char* marker = display->marker.data();
  const char* label = display->label.data();
  if (display->screen == display->window) {
    // Onto the frame itself: the next frame drawn covers it again.
    draw_words_over(display);
#ifdef __EMSCRIPTEN__
    // The page copies only the part that changed to its canvas (web/sdl_screen.js); the
    // rest of the canvas already shows the same pixels. Words over the picture are not
    // part of that rectangle, so a frame with them is copied whole.
    if (notice[0] == '\0' && marker[0] == '\0' && label[0] == '\0' && display->run_marks == 0 &&
        display_hint_shown(display) == 0 && display->frame != nullptr) {
      const SDL_Rect& changed = display->frame->changed;
      if (changed.w > 0 && changed.h > 0) SDL_UpdateRect(display->screen, changed.x, changed.y, changed.w, changed.h);
      return;
    }
#endif
    SDL_UpdateRect(display->screen, 0, 0, display->width, display->height);
    return;
  }
  if (display->shown == nullptr || display->shown_valid == 0) {
    view_present(display->view, display->screen, display->window);
    draw_words_over(display);
    show_picture(display);
    if (display->shown != nullptr) {
      copy_frame(display->screen, display->shown);
      display->shown_valid = 1;
    }
    return;
  }
  std::array<SDL_Rect, VIEW_MAX_RECTS + 5> rects;  // the tiles, the hint, the marker, the marks, the label, the notice
  int count = view_present_changes(display->view, display->screen, display->shown, display->window, rects.data());
  // The changed tiles may have covered part of the words: on top again, whole.
  if (display_hint_shown(display) != 0) {
    view_draw_hint(display->view, display->window, display->hint.data(), reading(display));
    rects[count++] = view_hint_rect(display->view, display->hint.data(), reading(display));
  }
  if (marker[0] != '\0' && count > 0) {
    view_draw_marker(display->view, display->window, marker);
    rects[count++] = view_marker_rect(display->view, marker);
  }
  if (display->run_marks != 0 && count > 0) {
    view_draw_run_marks(display->view, display->window, display->run_marks);
    rects[count++] = view_run_marks_rect(display->view);
  }
  if (label[0] != '\0' && count > 0) {
    view_draw_label(display->view, display->window, label, reading(display));
    rects[count++] = view_label_rect(display->view, label, reading(display));
  }
  if (notice[0] != '\0') {
    view_draw_notice(display->view, display->window, notice, reading(display));
    rects[count++] = view_notice_rect(display->view, notice, reading(display));
  }
  if (count > 0) SDL_UpdateRects(display->window, count, rects.data());
}

void display_present_paused(Display* display) {
  if (display == nullptr || display->screen == nullptr) return;  // no video mode could be set
  display_draw_sprites(display);
  if (display->screen != display->window) view_present(display->view, display->screen, display->window);
  view_draw_pause(display->view, display->window);
  view_draw_marker(display->view, display->window, display->marker.data());
  view_draw_run_marks(display->view, display->window, display->run_marks);
  view_draw_label(display->view, display->window, display->label.data(), reading(display));
  view_draw_notice(display->view, display->window, display->notice.data(), reading(display));
  display->shown_valid = 0;  // the window shows the dimmed picture now
  show_picture(display);
  // In the design's view the dimming went onto the frame itself: the first frame after
  // the pause is drawn afresh even though no sprite has changed.
  display_request_repaint(display);
}

void display_repaint(Display* display) {
  if (display == nullptr || display->window == nullptr) return;
  SDL_UpdateRect(display->window, 0, 0, 0, 0);
}
