// Runs before the game's main: reads the ranking an earlier visit saved back from
// IndexedDB, and leaves sound decoding to the Web Audio path (the <audio> element path
// would try to play before the player has pressed anything, which browsers refuse).
Module['noAudioDecoding'] = true;
// The game opens sound after the player's first key, click or touch (browsers refuse
// it before). Capturing listeners see them before the game's own.
['keydown', 'mousedown', 'touchstart'].forEach(function (type) {
  document.addEventListener(type, function () { Module['zelqInteracted'] = true; }, true);
});
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/saved');
  try {
    FS.mount(IDBFS, {}, '/saved');
  } catch (e) {
    console.warn('ZELQ block: no lasting storage, the ranking is kept until the page closes: ' + e);
    return;
  }
  addRunDependency('saved-ranking');
  FS.syncfs(true, function (error) {
    if (error) console.warn('ZELQ block: the saved ranking could not be read: ' + error);
    removeRunDependency('saved-ranking');
  });
});
