// The desktop view's one write: the finished frame turned and scaled into the window,
// as the pure mapping of fixed/view_geometry.h places it, and the pause look over it.
// Nothing above the display knows which way the window is turned.
#pragma once

#include <SDL.h>

#include "fixed/view_geometry.h"

#include <cstdint>
#include <string>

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
// presented picture, white on a black box, readable in the turn the player reads the
// window in: the view's own, or VIEW_UPRIGHT over a landscape view that the page turns
// upright itself; and the window rectangle it covers. The picture around it is left as
// it is.
void view_draw_notice(const View& view, SDL_Surface* window, const char* text, ViewTurn reading);
SDL_Rect view_notice_rect(const View& view, const char* text, ViewTurn reading);
// The same words in the middle of the picture: a hint of what the game waits for.
void view_draw_hint(const View& view, SDL_Surface* window, const char* text, ViewTurn reading);
SDL_Rect view_hint_rect(const View& view, const char* text, ViewTurn reading);

// A set's name on the title: words along the bottom of the already presented picture,
// as far from it as the notice is from the top, white on a black box, readable in the
// turn the player reads the window in; and the window rectangle it covers. The words
// drawn are view_label_words'.
void view_draw_label(const View& view, SDL_Surface* window, const char* text, ViewTurn reading);
SDL_Rect view_label_rect(const View& view, const char* text, ViewTurn reading);
// What a label shows of text: lowercase as capitals, a character the font lacks as an
// empty box, and words too wide for the picture as read cut to fit with "..." as their
// last three characters.
std::string view_label_words(const View& view, const char* text, ViewTurn reading);

// A small marker (REPLAY x4, DEMO) white on a black box over the already presented
// picture, where the game draws nothing of its own: past the score's digits, read
// upright as the game's own words are, in every view; and the window rectangle it covers.
void view_draw_marker(const View& view, SDL_Surface* window, const char* text);
SDL_Rect view_marker_rect(const View& view, const char* text);
// Small play marks beside the title ranking's scores, one for each place p (1..5) whose
// bit p - 1 is set in places, where the title draws nothing of its own: past the place's
// eight digits, read upright as they are, in every view; and the window rectangle that
// all five places' marks would cover.
void view_draw_run_marks(const View& view, SDL_Surface* window, std::uint32_t places);
SDL_Rect view_run_marks_rect(const View& view);
