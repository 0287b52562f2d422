// Two SDL_image 1.2 calls the browser's SDL lacks. The browser decodes every picture
// itself (preloaded with the page's data), so there is no XPM decoder to keep away
// from, and the type hint is not needed to pick a decoder.
mergeInto(LibraryManager.library, {
  IMG_isXPM: function (src) {
    return 0;
  },
  IMG_LoadTyped_RW__deps: ['IMG_Load_RW'],
  IMG_LoadTyped_RW: function (src, freesrc, type) {
    return _IMG_Load_RW(src, freesrc);
  },
});
