// Preloaded into the game to stand for a display that refuses the game's connection at
// first: the first ZELQ_TEST_REFUSALS starts of SDL's video fail as SDL's X11 driver
// does, with errno ZELQ_TEST_REFUSAL_ERRNO (a number); later ones start it for real.
#include <SDL.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

extern "C" int SDL_InitSubSystem(Uint32 flags) {
  static int refused = 0;
  const char* refusals = std::getenv("ZELQ_TEST_REFUSALS");
  const char* error = std::getenv("ZELQ_TEST_REFUSAL_ERRNO");
  if ((flags & SDL_INIT_VIDEO) != 0 && refusals != nullptr && refused < std::atoi(refusals)) {
    ++refused;
    SDL_SetError("Couldn't open X11 display");
    errno = error != nullptr ? std::atoi(error) : EAGAIN;
    return -1;
  }
  using Init = int (*)(Uint32);
  const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
  return real != nullptr ? real(flags) : -1;
}
