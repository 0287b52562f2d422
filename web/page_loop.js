// The page's loop, in place of Emscripten's main loop: calls the game's frame
// (zelq_frame) when the frame asked to be called next, at the screen's refresh while the
// picture moves, by one timer a tick while it stands still. Nothing else runs between
// two frames: no bookkeeping of its own, no clock reading, nothing allocated.
mergeInto(LibraryManager.library, {
  web_loop_start: function (game) {
    var run = function () {
      var next = Module['_zelq_frame'](game);
      if (next > 0) {
        setTimeout(run, next);
      } else {
        requestAnimationFrame(run);
      }
    };
    requestAnimationFrame(run);
  },
});
