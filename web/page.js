// The page shell: lays the picture out, hands fingers, the mouse, the pause button and
// gamepad changes to the game, keeps the screen awake during a run, and shows the
// loading screen's progress (stream.js fetches the rest and installs the offline copy).
// No game rule lives here: the game decides what a finger does (src/input/touch.h).
'use strict';
var canvas = document.getElementById('canvas');
var statusLine = document.getElementById('status');
var GAME_W = 480, GAME_H = 272;  // the game's frame, shown turned: 272 across, 480 high
// A whole scale that fills less than this share of the room gives way to the scale that
// fills it, unless the player asked for whole pixels only.
var ROOM_FILL = 0.8;
var WHOLE_PIXELS_KEY = 'zelq-block-whole-pixels';

var Module = {
  // The game draws off the page; every finished frame is copied to the page's canvas.
  canvas: document.createElement('canvas'),
  shownCanvas: canvas,
  // Download progress while the game's first files load, shown on the loading screen
  // (Emscripten's own progress line is never shown).
  setStatus: function (text) { showProgress(text); },
  onAbort: function (what) { stopped('The game stopped: ' + what); },
  // The first download's loader says so when a file of its package cannot be made (a
  // picture no browser can decode), and then waits for that file for ever: the package
  // came, with bytes that are not this build's (an error page served as 200, a stale copy).
  printErr: function (text) {
    console.warn(text);
    var failed = /^Preloading file (\S+) failed$/.exec(text);
    if (failed && !document.getElementById('loading').hidden) {
      stopped('The game stopped: zelq-block.data is not this page\'s (' + failed[1] + ' in it cannot be read)');
    }
  },
  // The build names the game's files by their contents (zelq-block.3f2a09c1.wasm, so a
  // server can let browsers keep them for good); the game's script tag gives the names.
  locateFile: function (name, prefix) {
    var tag = document.getElementById('game-script');
    var named = tag && { 'zelq-block.wasm': tag.dataset.wasm, 'zelq-block.data': tag.dataset.package }[name];
    return prefix + (named || name);
  },
  // The game is running: it wants the layout (web_page_attach).
  zelqAttached: function () { fitCanvas(); },
  // A run began or ended (web_report_playing).
  zelqPlaying: function (on) {
    playing = on;
    // A stage link's run starts by itself: its help line stays until the player's first
    // key or touch.
    if (on && !(Module.zelqLink && Module.zelqLink.mode === 'play')) document.body.classList.add('played');
    keepAwake();
  },
};
// "Downloading data... (got/total)" becomes the bar and what is left to come; the
// loader's other lines ("Running...", "") are not shown, and a line of the page's own
// (a broken stage link's reason) goes on the status line.
function showProgress(text) {
  var got = /\((\d+)\/(\d+)\)/.exec(text || '');
  if (!got) {
    if (text && !/^(Running|Preparing|Downloading)\b/.test(text)) statusLine.textContent = text;
    return;
  }
  if (!(+got[2] > 0)) return;
  var done = Math.min(1, +got[1] / +got[2]);
  document.getElementById('bar-fill').style.width = (done * 100).toFixed(1) + '%';
  var left = Math.max(0, +got[2] - +got[1]);
  document.getElementById('bytes-left').textContent =
    left > 0 ? Math.ceil(left / 1024) + ' KB to go' : 'Starting...';
}
// The loading screen gives way to the reason the game cannot go on, and a reload.
function stopped(text) {
  document.getElementById('loading').hidden = true;
  statusLine.textContent = text;
  document.getElementById('reload-button').hidden = false;
}
document.getElementById('reload-button').addEventListener('click', function () { location.reload(); });
window.addEventListener('error', function (event) { stopped('The game stopped: ' + event.message); });
// A file of the first download that never comes: the failed script is no error of the
// page's own, and the loader's failed fetch of the .wasm is a promise nobody waits on.
// Either would leave the loading screen up for ever, saying nothing.
window.addEventListener('error', function (event) {
  var target = event.target;
  if (target && target.tagName === 'SCRIPT') {
    stopped('The game stopped: ' + target.getAttribute('src') + ' could not be loaded');
  }
}, true);
window.addEventListener('unhandledrejection', function (event) {
  if (!document.getElementById('loading').hidden) stopped('The game stopped: ' + event.reason);
});

// The page setting, kept in the browser where it lets the page keep anything.
var wholeOnly = false;
try {
  wholeOnly = window.localStorage.getItem(WHOLE_PIXELS_KEY) == 'yes';
} catch (e) {}

// The turned picture in the safe area above the bar, centred: at the largest whole
// number of device pixels per frame pixel, its corner on a device pixel so that it stays
// sharp; where that leaves much of the room empty (a desktop browser's wide window), at
// the scale that fills it, still without smoothing.
function fitCanvas() {
  var ratio = window.devicePixelRatio || 1;
  var safe = document.getElementById('safe').getBoundingClientRect();
  var bar = document.getElementById('bar').offsetHeight;
  var width = safe.width, height = safe.height - bar;
  var fills = Math.min(width * ratio / GAME_H, height * ratio / GAME_W);
  var scale = Math.max(1, Math.floor(fills));
  if (scale < fills * ROOM_FILL && !wholeOnly) scale = fills;
  var left = Math.round((safe.left + width / 2) * ratio - GAME_H * scale / 2);
  var top = Math.round((safe.top + height / 2) * ratio - GAME_W * scale / 2);
  // The canvas is laid out landscape and turned about its centre.
  canvas.style.width = GAME_W * scale / ratio + 'px';
  canvas.style.height = GAME_H * scale / ratio + 'px';
  canvas.style.left = (left - (GAME_W - GAME_H) * scale / 2) / ratio + 'px';
  canvas.style.top = (top + (GAME_W - GAME_H) * scale / 2) / ratio + 'px';
  // Where the picture is, for the page's tests.
  canvas.dataset.scale = scale;
  canvas.dataset.left = left;
  canvas.dataset.top = top;
  // The game maps fingers by its own rules (its scale cap, its tap distance): it gets the
  // scale and the device pixels per page pixel in 1/1024.
  if (Module.zelqGame) {
    Module._zelq_layout(Module.zelqGame, Math.round(scale * 1024), left, top, Math.round(ratio * 1024));
  }
}
window.addEventListener('resize', fitCanvas);
if (window.visualViewport) window.visualViewport.addEventListener('resize', fitCanvas);
fitCanvas();

// The help line names what the player has: touch where the main pointer is a finger.
var touchFirst = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
if (touchFirst) {
  document.getElementById('help').textContent =
    'Slide a finger to steer; tap to start and launch.';
  document.getElementById('paused').textContent = 'Paused. Tap here to play on.';
}

// "Sharp, whole pixels only": the picture keeps a whole scale however much room is left.
var wholeButton = document.getElementById('whole-button');
wholeButton.setAttribute('aria-pressed', String(wholeOnly));
wholeButton.addEventListener('click', function () {
  wholeOnly = !wholeOnly;
  try {
    window.localStorage.setItem(WHOLE_PIXELS_KEY, wholeOnly ? 'yes' : 'no');
  } catch (e) {
    console.warn('ZELQ block: the page setting could not be kept: ' + e);
  }
  wholeButton.setAttribute('aria-pressed', String(wholeOnly));
  wholeButton.blur();  // the keys go back to the game
  fitCanvas();
});
// The page's own buttons and notices: what happens on them is not the game's.
function onPageControl(event) {
  return !!(event.target && event.target.closest && event.target.closest('button, input, #paused, #zelq-stage-ended'));
}
// A key, or a finger or the mouse on the game.
document.addEventListener('keydown', function () { document.body.classList.add('played'); });
document.addEventListener('pointerdown', function (event) {
  if (!onPageControl(event)) document.body.classList.add('played');
});

// Fingers and the mouse go to the game as they happen, in device pixels, except on the
// page's own buttons and notices.
var POINTER_KIND = { pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 3 };
function handOver(event, kind) {
  if (!Module.zelqGame || onPageControl(event)) return;
  var ratio = window.devicePixelRatio || 1;
  var device = event.pointerType === 'mouse' ? 1 : 0;
  // The button matters to the editor: the main one places, the secondary one clears.
  var button = kind === 0 ? event.button | 0 : -1;
  Module._zelq_pointer(Module.zelqGame, kind, device, event.pointerId | 0, Math.round(event.clientX * ratio),
    Math.round(event.clientY * ratio), Math.round(event.timeStamp) >>> 0, button);
}
Object.keys(POINTER_KIND).forEach(function (type) {
  document.addEventListener(type, function (event) { handOver(event, POINTER_KIND[type]); });
});
document.documentElement.addEventListener('mouseleave', function (event) { handOver(event, 4); });
// Older browsers scroll and zoom unless the touch's own moves are refused.
document.addEventListener('touchmove', function (event) { event.preventDefault(); }, { passive: false });

// Pause from the button, resume with one tap on the notice.
document.getElementById('pause-button').addEventListener('click', function () {
  if (Module.zelqGame) Module._zelq_pause(Module.zelqGame, 1);
});
document.getElementById('paused').addEventListener('click', function () {
  if (Module.zelqGame) Module._zelq_pause(Module.zelqGame, 0);
});

// Gamepads: one plugged in or first used after the page opened is opened then.
['gamepadconnected', 'gamepaddisconnected'].forEach(function (type) {
  window.addEventListener(type, function () {
    if (Module.zelqGame) Module._zelq_pads_changed(Module.zelqGame);
  });
});

// Full screen where the browser allows it, upright where it lets the page lock that.
var fullscreenButton = document.getElementById('fullscreen-button');
if (document.fullscreenEnabled) {
  fullscreenButton.hidden = false;
  fullscreenButton.addEventListener('click', function () {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
      return;
    }
    document.documentElement.requestFullscreen().then(function () {
      if (screen.orientation && screen.orientation.lock) {
        return screen.orientation.lock('portrait').catch(function () {});
      }
    }).catch(function () {});
  });
}

// The screen stays awake while a run is played, and again when the tab comes back.
var playing = false;
var wakeLock = null;
function keepAwake() {
  if (!navigator.wakeLock) return;
  if (playing && document.visibilityState === 'visible' && !wakeLock) {
    wakeLock = navigator.wakeLock.request('screen').then(function (lock) {
      lock.addEventListener('release', function () { wakeLock = null; });
      if (!playing) lock.release();
      return lock;
    }, function () { wakeLock = null; });
  } else if (!playing && wakeLock) {
    wakeLock.then(function (lock) { if (lock) lock.release(); });
  }
}
document.addEventListener('visibilitychange', keepAwake);

