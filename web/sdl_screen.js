// The browser's SDL draws the screen surface straight into its canvas. Here the screen
// surface draws into a canvas of its own, off the page, and updating the screen copies
// it to the canvas on the page, as updating a window does on the desktop: the page shows
// only finished frames, whatever the game writes to the screen between them (it clears
// the screen before drawing a frame). A frame that did not change is neither drawn nor
// updated, and the page keeps showing the last one, which is the same picture. A frame
// that changed in one part only (the title's blinking prompt) copies only that part.
mergeInto(LibraryManager.library, {
  $zelqShowScreen: function () {
    var shown = Module['shownCanvas'];
    if (!shown) return;
    var context = shown.getContext('2d');
    context.globalCompositeOperation = 'copy';
    context.drawImage(Module['canvas'], 0, 0);
    Module['zelqDrew'] = true;
  },
  $zelqShowPart__deps: ['$zelqShowScreen'],
  $zelqShowPart: function (x, y, w, h) {
    var shown = Module['shownCanvas'];
    if (!shown) return;
    if (w <= 0 || h <= 0 || (x == 0 && y == 0 && w >= shown.width && h >= shown.height)) {
      zelqShowScreen();
      return;
    }
    // Not 'copy', which would clear the rest of the canvas: clear the part, then draw it.
    var context = shown.getContext('2d');
    context.globalCompositeOperation = 'source-over';
    context.clearRect(x, y, w, h);
    context.drawImage(Module['canvas'], x, y, w, h, x, y, w, h);
    Module['zelqDrew'] = true;
  },
  SDL_UpdateRect__deps: ['$zelqShowPart'],
  SDL_UpdateRect: function (surf, x, y, w, h) {
    zelqShowPart(x, y, w, h);
  },
  SDL_UpdateRects__deps: ['$zelqShowScreen'],
  SDL_UpdateRects: function (surf, numrects, rects) {
    zelqShowScreen();
  },
  SDL_Flip__deps: ['$zelqShowScreen'],
  SDL_Flip: function (surf) {
    zelqShowScreen();
    return 0;
  },
});
