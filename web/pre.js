// Runs before the game's main: reads the ranking an earlier visit saved back from
// IndexedDB, leaves sound decoding to the Web Audio path (the <audio> element path
// would try to play before the player has pressed anything, which browsers refuse), and
// shows the game the browser's gamepads as the desktop shows joysticks.
Module['noAudioDecoding'] = true;
// The game opens sound after the player's first key, click or touch (browsers refuse
// it before). Capturing listeners see them before the game's own. A touch lets a page
// start sound only once the finger lifts, so a sound opened on the touch itself is
// started again when it lifts, unless the game is paused.
['keydown', 'mousedown', 'touchstart', 'touchend', 'pointerup'].forEach(function (type) {
  document.addEventListener(type, function () {
    Module['zelqInteracted'] = true;
    var audio = typeof SDL != 'undefined' ? SDL.audioContext : undefined;
    if (audio && audio.state == 'suspended' && !document.body.classList.contains('paused')) {
      audio.resume();
    }
  }, true);
});

// A pad whose mapping is "standard" has its d-pad on buttons 12 to 15 where a desktop
// joystick has a stick: the d-pad is shown as the first two axes (it wins over the stick
// while held), and buttons 0 to 7 keep their places. Empty slots are left out, so the
// first pad plugged in is joystick 0 however the browser numbers its slots, and standard
// pads come first.
function zelqDesktopPad(pad) {
  if (pad.mapping !== 'standard' || pad.buttons.length < 16 || pad.axes.length < 2) return pad;
  var held = function (i) { return pad.buttons[i].pressed; };
  return {
    id: pad.id,
    index: pad.index,
    mapping: pad.mapping,
    connected: true,
    timestamp: pad.timestamp,
    buttons: Array.prototype.slice.call(pad.buttons, 0, 8),
    axes: [held(14) ? -1 : held(15) ? 1 : pad.axes[0], held(12) ? -1 : held(13) ? 1 : pad.axes[1]],
  };
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The page's tests reach the file system and SDL by their global names. Handed out
  // here they escape, and the Closure compiler keeps them whole objects instead of
  // folding their members into loose variables of its own names.
  Module['FS'] = FS;
  Module['SDL'] = SDL;
  var browserPads = SDL.getGamepads;
  SDL.getGamepads = function () {
    var pads = Array.prototype.filter.call(browserPads() || [], function (pad) {
      return pad && pad.connected !== false;
    });
    pads.sort(function (a, b) { return (b.mapping === 'standard') - (a.mapping === 'standard'); });
    return pads.map(zelqDesktopPad);
  };
});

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
    if (error) {
      console.warn('ZELQ block: the saved ranking could not be read: ' + error);
      // The folder lacks what IndexedDB holds: a copy back would delete those files.
      Module['zelqSavedUnread'] = true;
    }
    removeRunDependency('saved-ranking');
  });
});
