// The desktop view: how the finished 480 by 272 frame is turned and scaled into the
// window. Everything here is a pure mapping except view_present, which writes pixels;
// nothing above the display knows which way the window is turned.
//
// Upright is the frame turned a quarter turn counterclockwise: the frame's left edge
// (the paddle) lies at the bottom of the window and its right edge (the blocks) at the
// top. Every frame pixel becomes an exact scale by scale square; no filtering.
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr int FRAME_WIDTH = 480;
constexpr int FRAME_HEIGHT = 272;
constexpr int VIEW_MIN_SCALE = 1;
constexpr int VIEW_MAX_SCALE = 8;

enum ViewTurn { VIEW_LANDSCAPE = 0, VIEW_UPRIGHT = 1 };

struct View {
  ViewTurn turn;
  std::int32_t scale;       // 1..8
  std::int32_t fullscreen;  // 1: the window covers the desktop, the picture centred in it
  std::int32_t window_w;    // the video mode asked for
  std::int32_t window_h;
  std::int32_t picture_x;   // the picture's top-left corner inside the window
  std::int32_t picture_y;
};

struct ViewPoint {
  std::int32_t x;
  std::int32_t y;
  friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

// The design's window: landscape, scale 1, windowed, 480 by 272.
View view_default();

// Size of the turned, scaled picture in window pixels.
ViewPoint view_picture_size(ViewTurn turn, int scale);

// Largest scale 1..8 whose picture fits inside width by height; 1 when even scale 1 does
// not fit or the size is unknown (0 or less).
int view_fit_scale(ViewTurn turn, int width, int height);

// A windowed view: the window is exactly the picture (scale clamped to 1..8).
View view_windowed(ViewTurn turn, int scale);
// A fullscreen view over a desktop of width by height: the picture at the largest scale
// that fits, centred (offsets floor-halved). An unknown desktop size gives the windowed
// picture's size.
View view_fullscreen(ViewTurn turn, int desktop_w, int desktop_h);

// True when the window surface itself can serve as the frame (landscape, scale 1,
// windowed): the design's path, drawn and shown with no extra copy.
bool view_is_identity(const View& view);

// Frame pixel to the top-left window pixel of its square. Frame coordinates outside the
// frame map the same way (the mapping is linear).
ViewPoint view_frame_to_window(const View& view, ViewPoint frame);
// Window pixel to the frame pixel shown there; {-1, -1} outside the picture.
ViewPoint view_window_to_frame(const View& view, ViewPoint window);

// Direction bits as the player means them in this view (BTN_UP, BTN_DOWN, BTN_LEFT,
// BTN_RIGHT as in input.h) to the direction bits of the game. Upright: left is up, right
// is down, up is right, down is left. Other bits pass unchanged. Landscape: unchanged.
std::uint32_t view_map_button(ViewTurn turn, std::uint32_t bits);

// Writes the frame (FRAME_WIDTH by FRAME_HEIGHT, 32-bit) turned and scaled into the
// window at the picture's place. Both surfaces must be 32-bit with the same pixel format
// and the window at least window_w by window_h; pixels outside the picture are left as
// they are. Locks the window when it needs locking.
void view_present(const View& view, SDL_Surface* frame, SDL_Surface* window);

// The frame in square tiles of VIEW_TILE pixels, compared with the picture last shown.
constexpr int VIEW_TILE = 16;
constexpr int VIEW_TILES_X = FRAME_WIDTH / VIEW_TILE;
constexpr int VIEW_TILES_Y = FRAME_HEIGHT / VIEW_TILE;
constexpr int VIEW_MAX_RECTS = VIEW_TILES_X * VIEW_TILES_Y;

// Like view_present, but writes only the tiles in which frame differs from shown (a
// frame-sized surface holding the frame the window shows now), copies them into shown
// and stores the window rectangles written in rects (room for VIEW_MAX_RECTS). Returns
// their count. Sending only these to the desktop keeps a large window cheap while most
// of the picture stands still.
int view_present_changes(const View& view, SDL_Surface* frame, SDL_Surface* shown, SDL_Surface* window,
                         SDL_Rect* rects);

// The pause look over an already presented picture: every picture pixel halved in
// brightness (floor: shift right by one per channel) and "PAUSE" written across the
// middle, readable in the view's own orientation.
void view_draw_pause(const View& view, SDL_Surface* window);

// A short notice (capital letters, digits and spaces) near the top of the already
// presented picture, white on a black box, readable in the view's own orientation; and
// the window rectangle it covers. The picture around it is left as it is.
void view_draw_notice(const View& view, SDL_Surface* window, const char* text);
SDL_Rect view_notice_rect(const View& view, const char* text);
