// Where the browser's SDL falls short of SDL 1.2 as the game uses it.
mergeInto(LibraryManager.library, {
  // The browser decodes every picture itself (preloaded with the page's data), so
  // there is no XPM decoder to keep away from, no libpng to walk a PNG's chunks for
  // beforehand (the browser's decoder stops at the end of a broken file), and no type
  // hint is needed to pick a decoder.
  IMG_isXPM: function (src) {
    return 0;
  },
  IMG_isPNG: function (src) {
    return 0;
  },
  IMG_LoadTyped_RW__deps: ['IMG_Load_RW'],
  IMG_LoadTyped_RW: function (src, freesrc, type) {
    return _IMG_Load_RW(src, freesrc);
  },
  // File sources are numbered from 1, since the game reads 0 as a failed open. The
  // library's own version drops the reserved entry 0 once every source is freed, and
  // the next file opened would then look like a missing one.
  SDL_FreeRW: function (rwopsID) {
    SDL.rwops[rwopsID] = null;
    while (SDL.rwops.length > 1 && SDL.rwops[SDL.rwops.length - 1] === null) {
      SDL.rwops.pop();
    }
  },
});
