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
  // A file that is not there fails to open, as SDL's own SDL_RWFromFile fails, where the
  // browser's version opens any name and its picture loader then warns that it found
  // nothing. The game asks the page for a missing file (platform_file_wanted) either way.
  SDL_RWFromFile__deps: ['$SDL', '$FS', '$Browser'],
  SDL_RWFromFile__sig: 'iii',
  SDL_RWFromFile: function (_name, mode) {
    var name = UTF8ToString(_name);
    var reading = !mode || UTF8ToString(mode).charAt(0) === 'r';
    if (reading && !FS.analyzePath(name).exists) return 0;
    var id = SDL.rwops.length;
    SDL.rwops.push({ filename: name, mimetype: Browser.getMimetype(name) });
    return id;
  },
  // The browser's version hands a failed open on as source 0, which its loader reads as
  // a source that is there.
  Mix_LoadMUS__deps: ['Mix_LoadMUS_RW', 'SDL_RWFromFile', 'SDL_FreeRW'],
  Mix_LoadMUS__sig: 'ii',
  Mix_LoadMUS: function (filename) {
    var rwops = _SDL_RWFromFile(filename, 0);
    if (!rwops) return 0;
    var result = _Mix_LoadMUS_RW(rwops);
    _SDL_FreeRW(rwops);
    return result;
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
