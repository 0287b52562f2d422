// A surface's per-surface alpha and colour key, read where every SDL the game is built
// for keeps them. The browser's SDL keeps both outside the pixel format record and
// offers no way to read them; there they are always what pictures load with (opaque,
// no key), since the game sets no colour key and the plain blit puts back the alpha it
// changes. Its surfaces must always be locked, so the direct blits that look at these
// never run there either.
#pragma once

#include <SDL.h>

inline Uint8 surface_alpha(const SDL_Surface* surface) {
#ifdef __EMSCRIPTEN__
  (void)surface;
  return SDL_ALPHA_OPAQUE;
#else
  return surface->format->alpha;
#endif
}

inline Uint32 surface_colorkey(const SDL_Surface* surface) {
#ifdef __EMSCRIPTEN__
  (void)surface;
  return 0;
#else
  return surface->format->colorkey;
#endif
}
