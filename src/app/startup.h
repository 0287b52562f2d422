// Start-up checks of the game's entry point: SDL started, and started on a driver that
// gives the player a picture.
#pragma once

#include <SDL.h>

// The exit status when SDL cannot be started at all.
constexpr int STARTUP_NO_SDL_STATUS = -1;
// The exit status when SDL started but cannot show the game (no graphical display).
constexpr int STARTUP_NO_DISPLAY_STATUS = 1;

// Call once, first thing in main. Starts SDL with subsystems, the video with a graphical
// driver only unless SDL_VIDEODRIVER names one; when the video fails with a "try again"
// reason (errno EAGAIN or ECONNRESET), once more, quietly, after a short pause. Returns 0
// on success, or the status the program must exit with after one line on standard error
// naming program (SDL is shut down again then): SDL's reason when it cannot start, or
// that there is no graphical display.
[[nodiscard]] int startup_open_sdl(const char* program, Uint32 subsystems);

// Whether the video driver SDL chose draws as text in a terminal (aalib, caca) without
// having been asked for by name. chosen is SDL_VideoDriverName's answer, requested the
// SDL_VIDEODRIVER setting (either may be none).
bool startup_is_unasked_text_driver(const char* chosen, const char* requested);
