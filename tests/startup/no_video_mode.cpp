// Preloaded into the game and the simulator to stand for a video driver that starts but
// cannot set any video mode.
#include <SDL.h>

extern "C" SDL_Surface* SDL_SetVideoMode(int, int, int, Uint32) {
  SDL_SetError("no video mode on this test's driver");
  return nullptr;
}
