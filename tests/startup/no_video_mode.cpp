// Preloaded into the game and the simulator to stand for a video driver that starts but
// cannot set a video mode. ZELQ_MODES says, one letter per call, which calls to
// SDL_SetVideoMode are set as usual ('y') and which fail ('n'); its last letter holds for
// every later call, and without it every call fails. ZELQ_PRESS_KEY (an SDLKey number)
// is pressed and let go once, at the first poll after the first mode was set, as a
// player would press it.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

int modes_asked = 0;
int key_due = 0;  // 1 after the first mode was set, until the key is pressed

bool mode_allowed() {
  const char* pattern = std::getenv("ZELQ_MODES");
  if (pattern == nullptr || pattern[0] == '\0') return false;
  const int length = static_cast<int>(std::strlen(pattern));
  const int at = modes_asked < length ? modes_asked : length - 1;
  ++modes_asked;
  return pattern[at] == 'y';
}

}  // namespace

extern "C" SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
  if (!mode_allowed()) {
    SDL_SetError("no video mode on this test's driver");
    return nullptr;
  }
  using SetVideoMode = SDL_Surface* (*)(int, int, int, Uint32);
  static const auto real = reinterpret_cast<SetVideoMode>(dlsym(RTLD_NEXT, "SDL_SetVideoMode"));
  SDL_Surface* surface = real(width, height, bpp, flags);
  if (surface != nullptr && key_due == 0 && std::getenv("ZELQ_PRESS_KEY") != nullptr) key_due = 1;
  return surface;
}

extern "C" int SDL_PollEvent(SDL_Event* event) {
  using PollEvent = int (*)(SDL_Event*);
  static const auto real = reinterpret_cast<PollEvent>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
  if (key_due == 1) {
    key_due = 2;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = static_cast<SDLKey>(std::atoi(std::getenv("ZELQ_PRESS_KEY")));
    SDL_PushEvent(&key);
    key.type = SDL_KEYUP;
    key.key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    SDL_PushEvent(&key);
  }
  return real(event);
}
