// The world ranking in the page. Adds World to the bar below the picture: the top 20 of
// a zelq-block-server for the stages on show (the game's own, or the linked stage's
// code), each run to watch with the page's Watch controls (run_watch.js); and Send, once
// a run that scored has ended: the run's recording, posted under a name asked for once
// and kept in the browser. The server is the page's own origin, or "?world=URL" in the
// page's address. Nothing is sent unless the player presses Send. The server replays
// every run itself; this file only moves text between it and the page, as text: what a
// server answers is never read as markup.
'use strict';
(function () {
  var linkMode = Module.zelqLink ? Module.zelqLink.mode : '';
  if (linkMode === 'edit') return;  // the editor plays no run to rank

  var NAME_KEY = 'zelq-block-world-name';
  var SHOWN = 20;
  var NAME_MAX = 16;
  // The server's rule for names: letters and digits of any script (Unicode's Alphabetic
  // and decimal digits, as the server's C library has them: "½", "²", "①" are none),
  // space, - _ and ., and one letter or digit that shows: the Hangul fillers are drawn
  // as nothing. The server's answer decides; this only saves a round trip.
  var NAME_RULE = /^[\p{Alphabetic}\p{Nd} ._-]+$/u;
  var NAME_SHOWS = /[^ ._\-\u115F\u1160\u3164\uFFA0]/u;
  var UNREACHABLE = 'The world ranking cannot be reached';
  // What a page served without a world ranking says: web/serve answers /api/ with 204
  // (no 404 in the console), a static host with a page that is no server's JSON.
  var NOT_SERVED = 'No world ranking is served here.';

  // The server's address: "?world=URL" when it is an http(s) URL, else the page's origin.
  var base = location.origin;
  var addressFault = '';
  try {
    var asked = new URLSearchParams(location.search).get('world');
    if (asked !== null) {
      var url = new URL(asked);
      if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('not http');
      base = url.origin + url.pathname.replace(/\/+$/, '');
    }
  } catch (e) {
    base = '';
    addressFault = 'the address after world= is not an http or https URL';
  }
  // "main", or the linked stage's code.
  var stages = linkMode === 'play' && Module.zelqLink.code ? 'code:' + Module.zelqLink.code : 'main';

  var style = document.createElement('style');
  style.textContent =
    '#zelq-world { position: fixed; right: 4px; bottom: calc(var(--bar-height) + 4px + env(safe-area-inset-bottom, 0px));' +
    '  z-index: 3; max-width: calc(100% - 8px); max-height: calc(100% - 60px); overflow: auto;' +
    '  box-sizing: border-box; padding: 8px; background: rgba(0, 0, 40, 0.95); border: 1px solid #444;' +
    '  border-radius: 8px; color: #ccc; user-select: text; -webkit-user-select: text; }' +
    '#zelq-world[hidden] { display: none; }' +
    '#zelq-world table { border-collapse: collapse; margin: 6px 0; }' +
    '#zelq-world td { padding: 2px 6px; white-space: nowrap; }' +
    '#zelq-world td.name { max-width: 12em; overflow: hidden; text-overflow: ellipsis; }' +
    '#zelq-world button, #zelq-world input { font: 14px sans-serif; color: #ccc; background: #1a1a3a;' +
    '  border: 1px solid #444; border-radius: 6px; min-height: 36px; padding: 0 8px; box-sizing: border-box;' +
    '  touch-action: manipulation; }' +
    '#zelq-world button { min-width: 44px; }' +
    '#zelq-world-said { min-height: 1.2em; }' +
    // While a run is played or watched, the world waits.
    'body.watching #zelq-world-button, body.watching #zelq-send-button { display: none; }' +
    'body.watching #zelq-stage-ended { visibility: hidden; }' +
    '@media (max-width: 700px) { body:not(.played) #zelq-world-button { display: none; } }';
  document.head.appendChild(style);

  var panel, said, table, nameForm, nameInput, worldButton, sendButton;
  var finished = null;  // {text, score} of the run that ended last, until it is sent
  var listed = false;   // the panel shows the world's list, not Send's question or answer
  var game = function () { return Module.zelqGame; };
  // A run under way is never disturbed: its keys, its picture and its paddle are the game's.
  var busy = function () { return playing || document.body.classList.contains('watching'); };

  function element(tag, parent, text) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }
  function button(parent, id, label, action, before) {
    var b = element('button', null, label);
    if (id) b.id = id;
    b.type = 'button';
    b.addEventListener('click', function (event) {
      event.preventDefault();
      b.blur();  // the keys go back to the game
      if (!busy()) action();
    });
    if (before !== undefined) parent.insertBefore(b, before); else parent.appendChild(b);
    return b;
  }
  function say(text) { said.textContent = text; }
  function showPanel(on) {
    panel.hidden = !on;
    worldButton.setAttribute('aria-pressed', String(on));
  }

  // The server's JSON answer: {status, body}; body null when the answer is no JSON of
  // the server's (a static server's page, a proxy's error page). Fails when nothing answers.
  function ask(path, options) {
    if (!base) return Promise.reject(new Error(addressFault));
    return fetch(base + path, Object.assign({ cache: 'no-store' }, options || {})).then(function (response) {
      return response.text().then(function (text) {
        var body = null;
        try {
          body = JSON.parse(text);
        } catch (e) {}
        if (body === null || typeof body !== 'object') body = null;
        return { status: response.status, body: body };
      });
    });
  }
  function unreachable(why) {
    return UNREACHABLE + (why ? ': ' + why : '') + '.';
  }
  function notServed(answer) {
    return answer.status === 204 || (answer.status === 404 && answer.body === null);
  }

  function showRanking() {
    listed = true;
    table.textContent = '';
    say('Asking the world ranking\u2026');
    ask('/api/ranking?stages=' + encodeURIComponent(stages) + '&limit=' + SHOWN).then(function (answer) {
      var list = answer.body && Array.isArray(answer.body.ranking) ? answer.body.ranking : null;
      if (notServed(answer)) {
        say(NOT_SERVED);
        return;
      }
      if (answer.status !== 200 || list === null) {
        say(answer.body && typeof answer.body.error === 'string' ? unreachable(answer.body.error) : unreachable());
        return;
      }
      say(list.length === 0 ? 'No run on this ranking yet.' : '');
      list.slice(0, SHOWN).forEach(function (run) { addRow(run); });
    }, function (e) {
      say(unreachable(addressFault));
    });
  }
  function text(value) { return value === undefined || value === null ? '' : String(value); }
  function addRow(run) {
    var row = element('tr', table);
    row.className = 'zelq-world-run';
    row.dataset.id = text(run.id);
    element('td', row, text(run.rank) + '.');
    element('td', row, text(run.name)).className = 'name';
    element('td', row, text(run.score));
    // A run cut from a long session shows how far into it it began.
    element('td', row, +run.draws > 0 ? 'draws ' + text(run.draws) : '');
    element('td', row, +run.stage > 0 ? 'stage ' + text(run.stage) : '');
    element('td', row, text(run.date).slice(0, 10));
    var id = Number(run.id);
    if (Number.isSafeInteger(id) && id > 0) {
      button(element('td', row), '', 'Watch', function () { watch(id); });
    }
  }

  // A stored run, fetched and played with the page's Watch; the world's list is back
  // after it.
  function watch(id) {
    if (!Module.zelqWatchBytes) return;
    say('Fetching run ' + id + '\u2026');
    fetch(base + '/api/runs/' + id, { cache: 'no-store' }).then(function (response) {
      if (!response.ok) throw new Error('the server answered ' + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      say('');
      var limit = Module.zelqRunReadBytes || bytes.byteLength;
      Module.zelqWatchBytes(new Uint8Array(bytes.slice(0, limit)), 'world run ' + id, function () { showPanel(true); });
    }, function (e) {
      say('Run ' + id + ' cannot be watched: ' + (e && e.message ? e.message : e));
    });
  }

  function keptName() {
    try {
      return window.localStorage.getItem(NAME_KEY) || '';
    } catch (e) {
      return '';
    }
  }
  // The name as the server will read it, or '' when it breaks the server's rule.
  function cleanName(name) {
    var trimmed = name.replace(/^ +| +$/g, '');
    var length = Array.from(trimmed).length;
    return length >= 1 && length <= NAME_MAX && NAME_RULE.test(trimmed) && NAME_SHOWS.test(trimmed) ? trimmed : '';
  }
  // A name is kept once the server has taken a run under it, and forgotten when the
  // server refuses it: a refused name is never offered again.
  function keepName(name) {
    try {
      if (keptName() !== name) window.localStorage.setItem(NAME_KEY, name);
    } catch (e) {
      console.warn('ZELQ block: the name could not be kept: ' + e);
    }
  }
  function forgetName() {
    try {
      window.localStorage.removeItem(NAME_KEY);
    } catch (e) {
      console.warn('ZELQ block: the refused name could not be forgotten: ' + e);
    }
  }
  function askName(why) {
    nameForm.hidden = false;
    nameInput.focus();
    say(why);
  }

  function send() {
    if (!finished) return;
    listed = false;
    showPanel(true);
    table.textContent = '';
    var name = cleanName(keptName());
    if (!name) {
      askName('Your name in the world ranking: 1 to 16 letters, digits, spaces, - _ or .');
      return;
    }
    post(name);
  }
  var sending = false;  // one post at a time: a second press waits for the answer
  function post(name) {
    var run = finished;
    if (sending || !run) return;
    sending = true;
    say('Sending as ' + name + '\u2026');
    ask('/api/runs?name=' + encodeURIComponent(name), {
      method: 'POST', body: run.text, headers: { 'Content-Type': 'text/plain' },
    }).finally(function () { sending = false; }).then(function (answer) {
      var body = answer.body || {};
      if ((answer.status === 201 || answer.status === 200) && body.rank !== undefined) {
        keepName(name);
        if (finished === run) finished = null;
        follow();
        // A run sent before keeps the name it was first sent under: say whose it is.
        var owner = typeof body.name === 'string' ? body.name : name;
        say('WORLD RANK ' + text(body.rank) + ': ' + text(body.score) + ' as ' + text(owner) + '.');
        return;
      }
      if (notServed(answer)) {
        say(NOT_SERVED);
      } else if (answer.status === 422 && body.field === 'name') {
        forgetName();
        askName('Not sent: ' + body.error + '. Another name?');
      } else if (typeof body.error === 'string') {
        say('Not sent: ' + body.error + '.');
      } else {
        say(unreachable('the server answered ' + answer.status));
      }
    }, function () {
      say(unreachable(addressFault));
    });
  }
  function nameChosen() {
    var name = cleanName(nameInput.value);
    if (!name) {
      say('A name is 1 to 16 letters, digits, spaces, - _ or .');
      return;
    }
    nameForm.hidden = true;
    nameInput.blur();  // the keys go back to the game
    post(name);
  }

  // Send is offered while a run that scored waits to be sent and none is played.
  function follow() {
    if (sendButton) sendButton.hidden = !finished || playing;
  }
  Module.zelqRunFinished = function (runText) {
    var trailer = /# end tick \d+ score (\d+)\s*$/.exec(runText);
    var score = trailer ? Number(trailer[1]) : 0;
    finished = score > 0 ? { text: runText, score: score } : null;
    follow();
  };
  var wasPlaying = Module.zelqPlaying;
  Module.zelqPlaying = function (on) {
    if (wasPlaying) wasPlaying(on);
    if (on && panel) showPanel(false);
    follow();
  };

  function build() {
    var bar = document.getElementById('controls');
    var pageButtons = document.getElementById('pause-button');
    // World shows the list, even over Send's question or answer; pressed on the list, it
    // closes the panel.
    worldButton = button(bar, 'zelq-world-button', 'World', function () {
      if (panel.hidden || !listed) {
        showPanel(true);
        nameForm.hidden = true;
        showRanking();
      } else {
        showPanel(false);
      }
    }, pageButtons);
    worldButton.title = 'The world ranking of ' + (stages === 'main' ? 'the game\'s stages' : 'this stage');
    worldButton.setAttribute('aria-pressed', 'false');
    sendButton = button(bar, 'zelq-send-button', 'Send', send, pageButtons);
    sendButton.title = 'Send the last run to the world ranking';
    sendButton.hidden = true;

    panel = element('div', document.body);
    panel.id = 'zelq-world';
    panel.hidden = true;
    element('div', panel, 'World ranking' + (stages === 'main' ? '' : ' of stage ' + stages.slice(5)));
    said = element('div', panel);
    said.id = 'zelq-world-said';
    said.setAttribute('role', 'status');
    table = element('table', panel);
    nameForm = element('form', panel);
    nameForm.hidden = true;
    nameInput = element('input', nameForm);
    nameInput.id = 'zelq-world-name';
    nameInput.maxLength = 64;  // the rule counts characters after trimming; it says why
    nameInput.autocomplete = 'nickname';
    // The game reads the keys from the document: typing a name is no play.
    ['keydown', 'keypress', 'keyup'].forEach(function (type) {
      nameInput.addEventListener(type, function (event) { event.stopPropagation(); });
    });
    button(nameForm, 'zelq-world-name-ok', 'Send', nameChosen);
    nameForm.addEventListener('submit', function (event) {
      event.preventDefault();
      nameChosen();
    });
    button(panel, 'zelq-world-close', 'Close', function () { showPanel(false); });
    if (addressFault) console.warn('ZELQ block: world ranking: ' + addressFault);
  }

  if (document.body) build(); else document.addEventListener('DOMContentLoaded', build);
})();
