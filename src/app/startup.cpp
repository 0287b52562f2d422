#include "app/startup.h"

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::array<const char*, 2> TEXT_MODE_DRIVERS = {"aalib", "caca"};
constexpr int DRIVER_NAME_SIZE = 64;

}  // namespace

bool startup_is_unasked_text_driver(const char* chosen, const char* requested) {
  if (chosen == nullptr) return false;
  bool text_mode = false;
  for (const char* name : TEXT_MODE_DRIVERS) text_mode = text_mode || strcasecmp(chosen, name) == 0;
  // SDL matches SDL_VIDEODRIVER without regard to case.
  return text_mode && (requested == nullptr || strcasecmp(chosen, requested) != 0);
}

int startup_open_sdl(const char* program, Uint32 subsystems) {
  if (SDL_Init(subsystems) != 0) {
    std::fprintf(stderr, "%s: cannot start SDL: %s\n", program, SDL_GetError());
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
