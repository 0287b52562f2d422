// The retained-mode sprite renderer: the screen, a bank of loaded images and a fixed
// table of sprite slots. Game code writes sprite records; only the frame loop calls
// display_present, which draws every visible slot in slot order (higher slots on top)
// over the cleared screen and shows it. A frame that would come out the same as the one
// on screen is neither drawn nor shown again.
#pragma once

#include <SDL.h>

#include "render/view.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int MAX_SPRITES = 1024;
constexpr int MAX_IMAGES = 16;
// Written raw over the screen before each frame but the first (dark blue on an RGB888
// screen), except where the frame's first sprite is an opaque picture covering it.
constexpr std::uint32_t CLEAR_PIXEL = 0xff000040u;

// CLEAR_PIXEL's dark blue for a screen with these colour masks: the blue placed where the
// screen keeps blue, and every bit no colour uses set, as CLEAR_PIXEL sets them. An RGB888
// screen gets CLEAR_PIXEL itself; the browser's screen, which keeps red in the lowest
// byte, gets the same blue instead of a dark red.
constexpr std::uint32_t clear_pixel_for(std::uint32_t rmask, std::uint32_t gmask, std::uint32_t bmask) {
  if (bmask == 0) return CLEAR_PIXEL;
  int shift = 0;
  while (((bmask >> shift) & 1u) == 0) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((bmask >> (shift + bits)) & 1u) != 0) ++bits;
  const std::uint32_t blue = CLEAR_PIXEL & 0xffu;
  // truncating: a channel narrower than 8 bits keeps the blue's top bits
  const std::uint32_t scaled = bits >= 8 ? blue : blue >> (8 - bits);
  return ((scaled << shift) & bmask) | ~(rmask | gmask | bmask);
}

// Image-bank slots the game uses.
constexpr int IMAGE_SHEET = 0;    // "data/parts00.png", loaded as stored
constexpr int IMAGE_PICTURE = 1;  // the current full-screen picture

struct Sprite {
  std::int32_t image_slot;  // bank slot `image` came from, -1 none; not read by the renderer
  std::int32_t visible;     // drawn only when exactly 1
  std::int32_t x;
  std::int32_t y;
  std::int32_t w;
  std::int32_t h;
  std::int32_t src_x;
  std::int32_t src_y;
  float scale_x;
  float scale_y;
  float angle;         // degrees, counterclockwise on the screen
  std::uint8_t alpha;  // plain path only; 255 draws with per-pixel alpha alone
  SDL_Surface* image;  // borrowed from the bank
};

struct ImageRuns;
struct FrameRecord;

struct ImageBank {
  std::array<SDL_Surface*, MAX_IMAGES> slots;
  // Per slot, the run table of a picture with an alpha channel; none for other pictures.
  std::array<ImageRuns*, MAX_IMAGES> runs;
  // Counts loads, so a picture replaced by another at the same address is noticed.
  std::uint32_t generation;
  // Per slot, the path of the last load when it failed ("" when it did not), and whether
  // that load converted to the screen's format: display_load_missing tries it again.
  std::array<std::string, MAX_IMAGES> missing;
  std::array<int, MAX_IMAGES> missing_converted;
};

constexpr int DISPLAY_NOTICE_SIZE = 16;
constexpr int DISPLAY_NOTICE_FRAMES = 90;  // how many shown frames a notice stays, about 1.5 s
constexpr int DISPLAY_HINT_BLINK = 60;     // a hint shows for the first half of every this many frames
constexpr int DISPLAY_LABEL_SIZE = 80;     // room for "SET: " and the longest set name

struct Display {
  // The 480 by 272 frame every sprite is drawn into: the window surface itself in the
  // design's view (landscape, scale 1, windowed), else an offscreen surface owned by the
  // display that display_show turns and scales into the window.
  SDL_Surface* screen;
  ImageBank* images;
  std::array<Sprite*, MAX_SPRITES> sprites;
  int width;
  int height;
  int bpp;
  SDL_Surface* window;  // the video surface; owned by SDL, released by SDL_Quit
  View view;            // how the frame is shown in the window
  // With an offscreen frame: a copy of the frame the window shows, so only what changed
  // is sent to the desktop; owned. shown_valid is 0 when the window shows something else.
  SDL_Surface* shown;
  int shown_valid;
  FrameRecord* frame;  // owned: what the screen shows, to skip unchanged frames
  // A notice over the picture (a volume change), drawn in the output step and never part
  // of the sprite table; "" when none. notice_frames counts the frames it has left.
  std::array<char, DISPLAY_NOTICE_SIZE> notice;
  int notice_frames;
  // How the player reads the window: the view's own turn, or VIEW_UPRIGHT where the page
  // turns a landscape window upright itself. Notices are written to read that way.
  int read_upright;
  // A blinking hint in the middle of the picture (what the game waits for), drawn in the
  // output step like the notice; "" when none. hint_frames counts frames presented
  // since it was set.
  std::array<char, DISPLAY_NOTICE_SIZE> hint;
  int hint_frames;
  // A marker past the score while a replay or the demo plays ("REPLAY x4", "DEMO"),
  // drawn in the output step like the notice and kept until it is changed; "" when none.
  std::array<char, DISPLAY_NOTICE_SIZE> marker;
  // Whose ranking the title shows, along the picture's bottom while the title of a set
  // is up, drawn in the output step like the notice and kept until it is changed; "" when
  // none.
  std::array<char, DISPLAY_LABEL_SIZE> label;
  // The title's places that keep a run (bit p - 1 for place p), each marked beside its
  // score in the output step like the notice and kept until it is changed; 0 when none.
  std::uint32_t run_marks;
  int logic_only;  // 1: a sprite table without a screen; no picture is ever loaded
};

// Opens the window (software surface, flags 0) and makes 1024 hidden sprites.
// Returns none when the record cannot be allocated.
Display* display_create(int width, int height, int bpp);
// The same with the window opened for view (display_create uses view_default()). A
// window that cannot be opened leaves screen and window none.
Display* display_create_with_view(int width, int height, int bpp, const View& view);
// Sets a new video mode for view (fullscreen without a change of the monitor's mode)
// and switches the frame between the window surface and an offscreen one. The frame's
// content is not kept. Returns 1 on success; 0 when the mode cannot be set, with the
// previous view restored where possible.
[[nodiscard]] int display_set_view(Display* display, const View& view);
// A display for the game logic alone: the 1024 sprite slots and an image bank that stays
// empty, no window, no screen, no SDL call. Every tick writes its sprites as ever;
// display_present and the picture loads do nothing. None when memory runs out.
Display* display_create_logic(int width, int height);
// The same with no sprite slots at all: every slot is none, so the drawing half of each
// tick writes nothing. For a run replayed only to be judged, which no one looks at; the
// logic never reads a sprite, so it plays tick for tick as on any other display.
Display* display_create_unseen(int width, int height);
void display_destroy(Display* display);  // accepts none
void display_set_caption(Display* display, const char* text);

// Replace an image slot with a picture file. The old picture is released first, so a
// failed load leaves the slot empty. Slots outside 0..15 are ignored.
void display_load_image(Display* display, int slot, const char* path);
void display_load_image_converted(Display* display, int slot, const char* path);
void image_load(ImageBank* bank, int slot, const char* path, SDL_Surface* screen, int converted);
// Call when the picture file at path may have come in since a load of it failed (the
// page fetches pictures after the title shows). Every slot whose last load failed for
// that path loads it again, as that load would have; the screens pick it up as they
// write their sprites. Returns how many slots now hold a picture.
int display_load_missing(Display* display, const char* path);

SDL_Surface* image_at(Display* display, int slot);  // none when empty or out of range
// The run table built for a bank picture when it was loaded; none for anything else.
const ImageRuns* image_runs_of(const ImageBank* bank, const SDL_Surface* image);
Sprite* sprite_at(Display* display, int index);     // none outside 0..1023
// Clears the visible flag of every sprite slot: how a screen that is left, or whose
// pictures are about to be replaced, takes its sprites away. Accepts none.
void display_hide_sprites(Display* display);

// Where a screen puts a sprite and which rectangle of the image it shows.
struct SpriteRect {
  std::int32_t x, y, w, h, src_x, src_y;
};
// How every screen of the game writes a sprite: position, size and source from r,
// alpha 255, image_slot and its image (image_at), and visible. Scale and angle are left
// as they are. Returns the sprite, or none for no display or a slot outside 0..1023.
Sprite* sprite_put(Display* display, int slot, int image_slot, const SpriteRect& r, int visible = 1);

// Draws the frame (display_draw_frame) and, when it drew, shows the screen. Afterwards
// the screen holds the frame on show. Does nothing while there is no screen (a failed
// display_set_view can leave none), as display_present_paused.
void display_present(Display* display);
// The output step of display_present: the finished frame into the window and onto the
// desktop (display_view.cpp).
void display_show(Display* display);
// What a paused game shows: the sprite table drawn once more (it has not changed since
// the last tick), dimmed with "PAUSE" across it; the frame is cleared again afterwards.
void display_present_paused(Display* display);
// Shows text (at most DISPLAY_NOTICE_SIZE - 1 characters, the rest cut) over the picture
// for the next DISPLAY_NOTICE_FRAMES frames, replacing any notice on show.
void display_set_notice(Display* display, const char* text);
// The window is seen turned upright by whoever shows it (the page's CSS), not by the
// view: notices are written to read upright over the landscape frame. 0 goes back to
// the view's own turn.
void display_set_read_upright(Display* display, int upright);
// 1 while the hint is in the shown half of its blink.
int display_hint_shown(const Display* display);
// Shows text (at most DISPLAY_NOTICE_SIZE - 1 characters) blinking in the middle of the
// picture until it is set to "" or to other words; setting the same words again keeps
// the blink going. Call before display_present; the sprite table is not touched.
void display_set_hint(Display* display, const char* text);
// Shows text (cut as a notice is) past the score's digits (view_draw_marker) with every
// frame from now on; "" takes it away.
void display_set_marker(Display* display, const char* text);
// Shows text (at most DISPLAY_LABEL_SIZE - 1 characters, then cut to the picture's width
// by view_label_words) along the bottom of the picture with every frame from now on; ""
// takes it away. Setting the same words again changes nothing.
void display_set_label(Display* display, const char* text);
// Marks the title's places whose bits are set in places (bit p - 1 for place p, 1..5)
// beside their scores (view_draw_run_marks) with every frame from now on; 0 takes them
// away. Setting the same places again changes nothing.
void display_set_run_marks(Display* display, std::uint32_t places);
// Counts one frame off the notice; returns 1 when it has just run out, after which the
// next frame is drawn and shown whole without it. display_present calls it; a paused
// game calls it once per wait and shows its picture again on a 1.
int display_notice_age(Display* display);
// Puts the window surface's content on the desktop again (after the window was
// uncovered).
void display_repaint(Display* display);
// Draws the frame the sprite table and image bank describe, unless the screen already
// holds exactly that frame. Returns 1 when it drew, 0 when nothing that is drawn has
// changed since the last frame it drew: then neither the screen nor the window needs
// anything. Pictures are taken to keep their pixels while loaded; whoever writes into
// one, or onto the screen, calls display_request_repaint.
int display_draw_frame(Display* display);
// The next display_draw_frame draws even when nothing changed (the window was exposed,
// or the screen was written by someone else).
void display_request_repaint(Display* display);
// The draw pass: clears the screen with CLEAR_PIXEL (not before the first frame, which
// is drawn over what the window held; not where the first sprite drawn is an opaque
// picture), then draws every visible slot in slot order. Draws whether or not anything
// changed, so the simulator can take pictures of any tick's frame with it.
void display_draw_sprites(Display* display);
void sprite_draw_plain(Display* display, const Sprite* sprite);

Sprite* sprite_create();
void sprite_destroy(Sprite* sprite);
// The image bank and the 1024 sprites every display has. False when any is missing.
bool display_make_sprite_table(Display* display);
ImageBank* image_bank_create();
void image_bank_destroy(ImageBank* bank);
