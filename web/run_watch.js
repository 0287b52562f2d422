// Watching runs in the page. Adds Watch to the bar below the picture: a small list of the
// runs kept beside the ranking on show (place, score, stage reached), each to watch or to
// download as a file, and Open a run file. While a run plays the bar holds the replay's
// controls: x1 x2 x4 x8, Pause or Play, Step, Restart and Stop, the desktop's keys 1-4, P,
// full stop and Home as buttons; world.js plays a world ranking's runs with the same
// controls (Module.zelqWatchBytes), on a stage link too. The game keeps every rule (web_main.cpp's zelq_runs,
// zelq_watch, zelq_watch_button; src/app/run_watch.h); this file only shows the list and
// moves bytes between the page and Module.
'use strict';
(function () {
  var linkMode = Module.zelqLink ? Module.zelqLink.mode : '';
  if (linkMode === 'edit') return;  // the editor watches nothing
  // A stage link keeps no runs: no Watch list, only the controls for a world run (world.js).
  var keepsRuns = linkMode === '';

  var style = document.createElement('style');
  style.textContent =
    // Just above the bar, clear of its buttons, like the editor's share line.
    '#zelq-runs { position: fixed; right: 4px; bottom: calc(var(--bar-height) + 4px + env(safe-area-inset-bottom, 0px));' +
    '  z-index: 2; max-width: calc(100% - 8px); box-sizing: border-box; padding: 8px;' +
    '  background: rgba(0, 0, 40, 0.92); border: 1px solid #444; border-radius: 8px; color: #ccc; }' +
    '#zelq-runs[hidden] { display: none; }' +
    '#zelq-runs table { border-collapse: collapse; margin-bottom: 6px; }' +
    '#zelq-runs td { padding: 2px 6px; white-space: nowrap; }' +
    '#zelq-runs button, #zelq-runs a { font: 14px sans-serif; color: #ccc; background: #1a1a3a;' +
    '  border: 1px solid #444; border-radius: 6px; min-width: 44px; min-height: 36px; padding: 0 8px;' +
    '  box-sizing: border-box; display: inline-flex; align-items: center; justify-content: center;' +
    '  text-decoration: none; touch-action: manipulation; }' +
    '#controls .zelq-watch-control { display: none; }' +
    // A narrow bar has room for the help line or for Watch: Watch comes once the page
    // was played, when the help line has done its work and gives up its room.
    '@media (max-width: 700px) { body:not(.played) #zelq-watch { display: none; }' +
    '  body.played #help { display: none; } }' +
    // While a run plays, the bar holds its controls alone, on as many rows as it needs.
    'body.watching #bar { height: auto; padding: 2px 4px; }' +
    'body.watching #help { display: none; }' +
    'body.watching #controls { margin: 0 auto; flex-wrap: wrap; justify-content: center; }' +
    'body.watching #controls > button { display: none; }' +
    'body.watching #controls > button.zelq-watch-control { display: inline-block; min-width: 44px; height: 36px; }' +
    'body.watching #controls > button.zelq-watch-control[disabled] { opacity: 0.4; }';
  document.head.appendChild(style);

  var panel, table, watchButton;
  var PICKED = '/tmp/zelq-picked.rec';  // where the game reads an opened run file (web_main.cpp)
  var pickedName = '';
  var backTo = null;  // where the page goes when the run on show ends; null: the list
  var links = [];  // the download links' Blob addresses, let go when the list is built again

  function element(tag, parent, text) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }
  function button(parent, id, label, action, keys, before) {
    var b = element('button', null, label);
    if (id) b.id = id;
    b.type = 'button';
    if (keys) b.title = keys;
    b.addEventListener('click', function (event) {
      event.preventDefault();
      b.blur();  // the keys go back to the game
      action();
    });
    if (before !== undefined) parent.insertBefore(b, before); else parent.appendChild(b);
    return b;
  }
  var game = function () { return Module.zelqGame; };
  function say(text) { document.getElementById('status').textContent = text; }

  // The list as the game has it now; each kept run's bytes as the download's file.
  function fillList() {
    links.forEach(function (url) { URL.revokeObjectURL(url); });
    links = [];
    table.textContent = '';
    if (game()) Module._zelq_runs(game());
    var runs = (Module.zelqRuns || []).filter(function (run) { return run.path; });
    if (runs.length === 0) {
      element('td', element('tr', table), 'No run kept yet: a run that enters the ranking is kept.');
    }
    runs.forEach(function (run) {
      var row = element('tr', table);
      row.className = 'zelq-run';
      row.dataset.place = run.place;
      row.dataset.score = run.score;
      row.dataset.stage = run.stage;
      element('td', row, run.place + '.');
      element('td', row, String(run.score));
      element('td', row, run.stage > 0 ? 'stage ' + run.stage : '');
      button(element('td', row), '', 'Watch', function () { Module._zelq_watch(game(), run.place); });
      var cell = element('td', row);
      try {
        var link = element('a', cell, 'Download');
        link.href = URL.createObjectURL(new Blob([FS.readFile(run.path)], {type: 'text/plain'}));
        link.download = 'zelq-run-' + run.place + '.rec';
        links.push(link.href);
      } catch (e) {
        cell.textContent = '';
      }
    });
  }
  function showList(on) {
    if (!keepsRuns) return;
    if (on) fillList();
    panel.hidden = !on;
    watchButton.setAttribute('aria-pressed', String(on));
  }

  // A run's bytes (no more than the reader takes, and one byte more) played as the game
  // plays a run file; name is what a refusal calls it, back what comes after its end.
  function watchBytes(bytes, name, back) {
    if (!game()) return;
    pickedName = name;
    backTo = back;
    FS.writeFile(PICKED, bytes);
    Module._zelq_watch(game(), 0);
  }
  Module.zelqWatchBytes = watchBytes;

  function build() {
    var bar = document.getElementById('controls');
    // Before the page's own buttons (Pause, Full screen), after the stage link's Edit.
    var pageButtons = document.getElementById('pause-button');
    watchButton = button(bar, 'zelq-watch', 'Watch', function () { showList(panel.hidden); },
      'The kept runs of this ranking', pageButtons);
    watchButton.setAttribute('aria-pressed', 'false');
    watchButton.hidden = !keepsRuns;

    panel = element('div', document.body);
    panel.id = 'zelq-runs';
    panel.hidden = true;
    table = element('table', panel);
    var picker = element('input', panel);
    picker.type = 'file';
    picker.accept = '.rec,.run,text/plain';
    picker.style.display = 'none';
    picker.addEventListener('change', function () {
      var file = picker.files[0];
      picker.value = '';
      if (!file) return;
      // The file's bytes as they are, as the desktop reads a recording; the reader
      // refuses what is longer than it takes, so one byte more is enough to tell.
      file.slice(0, Module.zelqRunReadBytes || file.size).arrayBuffer().then(function (bytes) {
        watchBytes(new Uint8Array(bytes), file.name, null);
      }, function (e) {
        say('This run cannot be watched: the file could not be read: ' + e);
      });
    });
    button(panel, 'zelq-open-run', 'Open a run file\u2026', function () { picker.click(); });
    button(panel, 'zelq-runs-close', 'Close', function () { showList(false); });

    // The replay's controls, shown only while a run plays.
    var control = function (id, label, which, keys) {
      var b = button(bar, id, label, function () { if (game()) Module._zelq_watch_button(game(), which); }, keys,
        pageButtons);
      b.classList.add('zelq-watch-control');
      return b;
    };
    var speeds = [1, 2, 4, 8].map(function (speed, i) {
      return control('zelq-speed-' + speed, 'x' + speed, i, 'Key ' + (i + 1));
    });
    var pause = control('zelq-watch-pause', 'Pause', 4, 'P');
    var step = control('zelq-watch-step', 'Step', 5, 'Full stop, while paused');
    control('zelq-watch-restart', 'Restart', 6, 'Home');
    control('zelq-watch-stop', 'Stop', 7);
    // Pause says Play while paused, Step works only then, and the speed shown is pressed.
    var follow = function () {
      var paused = document.body.classList.contains('paused');
      pause.textContent = paused ? 'Play' : 'Pause';
      step.disabled = !paused;
      speeds.forEach(function (b, i) { b.setAttribute('aria-pressed', String(Module.zelqWatchSpeed === 1 << i)); });
    };
    new MutationObserver(follow).observe(document.body, { attributes: true, attributeFilter: ['class'] });
    // The game tells each new speed of the replay, whether a button, a key 1-4 or a new
    // watch set it.
    Module.zelqWatchSpeedChanged = follow;

    Module.zelqWatchStarted = function () {
      say('');
      showList(false);
      document.body.classList.add('watching');
      follow();
      fitCanvas();  // the bar may have grown
    };
    // At its last tick, or on Stop, the page goes back to where it came from: the list.
    Module.zelqWatchEnded = function () {
      document.body.classList.remove('watching');
      fitCanvas();
      var back = backTo;
      backTo = null;
      if (back) back(); else showList(true);
    };
    // The reason names the file the player picked, not the page's copy of it.
    Module.zelqWatchRefused = function (reason) {
      backTo = null;
      say('This run cannot be watched: ' + reason.split(PICKED).join(pickedName));
    };
  }

  if (document.body) build(); else document.addEventListener('DOMContentLoaded', build);
})();
