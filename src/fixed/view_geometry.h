// The desktop view's geometry, free of SDL: how the finished 480 by 272 frame is turned
// and scaled into the window, where a window point lies on the frame, and which way the
// arrows point. The display draws with it (render/view.h) and the input module reads
// arrows and the pointer with it, so both agree on one mapping.
//
// Upright is the frame turned a quarter turn counterclockwise: the frame's left edge
// (the paddle) lies at the bottom of the window and its right edge (the blocks) at the
// top. Every frame pixel becomes an exact scale by scale square; no filtering.
#pragma once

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

// A picture of this turn and scale whose top-left corner lies at picture_x, picture_y
// of a larger surface (the page's canvas): the mapping of view_windowed, moved.
View view_placed(ViewTurn turn, int scale, int picture_x, int picture_y);

// True when the window surface itself can serve as the frame (landscape, scale 1,
// windowed): the design's path, drawn and shown with no extra copy.
bool view_is_identity(const View& view);

// Frame pixel to the top-left window pixel of its square. Frame coordinates outside the
// frame map the same way (the mapping is linear).
ViewPoint view_frame_to_window(const View& view, ViewPoint frame);
// Window pixel to the frame pixel shown there; {-1, -1} outside the picture.
ViewPoint view_window_to_frame(const View& view, ViewPoint window);
// Window pixel to the frame pixel whose square holds it, carried on beyond the picture
// (floor division): a point just before the picture's first square lies on frame pixel
// -1, so a pointer in a fullscreen border still tells which side of the frame it is on.
// A scale below 1 counts as 1.
ViewPoint view_window_to_frame_beyond(const View& view, ViewPoint window);

// Direction bits as the player means them in this view (BTN_UP, BTN_DOWN, BTN_LEFT,
// BTN_RIGHT of fixed/buttons.h) to the direction bits of the game. Upright: left is up,
// right is down, up is right, down is left. Other bits pass unchanged. Landscape:
// unchanged.
std::uint32_t view_map_button(ViewTurn turn, std::uint32_t bits);
