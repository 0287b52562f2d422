#include "app/startup.h"

#include <strings.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array<const char*, 2> TEXT_MODE_DRIVERS = {"aalib", "caca"};
constexpr int DRIVER_NAME_SIZE = 64;
constexpr Uint32 STARTUP_RETRY_PAUSE_MS = 250;

// The start-up failures worth a second try: "try again", and a connection the display
// server dropped (a virtual X server resets itself when its last client has gone, and
// SDL's first look at the display is such a client).
bool is_try_again(int error) { return error == EAGAIN || error == ECONNRESET; }

// SDL's own order of preference among its video drivers up to the text ones, which come
// last. Asking for each by name keeps SDL from starting a text driver, which writes its
// terminal set-up codes as it starts, just to be refused; a name this SDL lacks is
// simply not available.
constexpr std::array<const char*, 12> GRAPHICAL_DRIVERS = {
    "x11", "dga", "nanox", "qtopia", "wscons", "fbcon", "directfb", "ps2gs", "ps3", "ggi", "vgl", "svgalib"};
constexpr const char* NOT_AVAILABLE = "No available video device";  // SDL's words

// SDL_InitSubSystem(SDL_INIT_VIDEO), once more after a pause when it failed with a "try
// again" reason (retried says whether that second try is used up).
int init_video(bool* retried) {
  errno = 0;
  int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (started != 0 && !*retried && is_try_again(errno)) {
    // A display server busy with other clients, or resetting itself, can refuse or
    // drop a connection for a moment; a second try after a pause may get through.
    *retried = true;
    SDL_Delay(STARTUP_RETRY_PAUSE_MS);
    started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  return started;
}

// Starts SDL's video with the driver SDL_VIDEODRIVER names, or else with the first
// graphical driver that is available, as SDL would but never a text driver. Returns 0,
// or -1 with SDL's reason in SDL_GetError, or STARTUP_NO_DISPLAY_STATUS when no
// graphical driver is available at all.
int open_video() {
  bool retried = false;
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested != nullptr && requested[0] != '\0') return init_video(&retried);
  for (const char* name : GRAPHICAL_DRIVERS) {
    // SDL reads its driver from the environment only; the name stays set just for this.
    setenv("SDL_VIDEODRIVER", name, 1);
    const int started = init_video(&retried);
    unsetenv("SDL_VIDEODRIVER");
    if (started == 0) return 0;
    // An available driver that fails ends the search, as it does in SDL.
    if (std::strcmp(SDL_GetError(), NOT_AVAILABLE) != 0) return -1;
  }
  return STARTUP_NO_DISPLAY_STATUS;
}

}  // namespace

bool startup_is_unasked_text_driver(const char* chosen, const char* requested) {
  if (chosen == nullptr) return false;
  bool text_mode = false;
  for (const char* name : TEXT_MODE_DRIVERS) text_mode = text_mode || strcasecmp(chosen, name) == 0;
  // SDL matches SDL_VIDEODRIVER without regard to case.
  return text_mode && (requested == nullptr || strcasecmp(chosen, requested) != 0);
}

int startup_open_sdl(const char* program, Uint32 subsystems) {
  // Video first, as SDL_Init itself starts it.
  int started = SDL_Init(0);
  if (started == 0 && (subsystems & SDL_INIT_VIDEO) != 0) started = open_video();
  if (started == STARTUP_NO_DISPLAY_STATUS) {
    std::fprintf(stderr,
                 "%s: no graphical display (is DISPLAY set?); to draw the game as text in the terminal, "
                 "set SDL_VIDEODRIVER=caca or aalib\n",
                 program);
    SDL_Quit();
    return STARTUP_NO_DISPLAY_STATUS;
  }
  if (started == 0) started = SDL_InitSubSystem(subsystems & ~SDL_INIT_VIDEO);
  if (started != 0) {
    std::fprintf(stderr, "%s: cannot start SDL: %s\n", program, SDL_GetError());
    SDL_Quit();
    return STARTUP_NO_SDL_STATUS;
  }
  if ((subsystems & SDL_INIT_VIDEO) == 0) return 0;
  char driver[DRIVER_NAME_SIZE] = "";
  const char* chosen = SDL_VideoDriverName(driver, sizeof driver) != nullptr ? driver : nullptr;
  if (startup_is_unasked_text_driver(chosen, std::getenv("SDL_VIDEODRIVER"))) {
    std::fprintf(stderr,
                 "%s: no graphical display (is DISPLAY set?): SDL would draw the game as text with "
                 "its %s driver; set SDL_VIDEODRIVER=%s to allow that\n",
                 program, driver, driver);
    SDL_Quit();
    return STARTUP_NO_DISPLAY_STATUS;
  }
  return 0;
}
