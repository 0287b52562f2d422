// Stages in the page. Reads the address before the game starts: "#stage=CODE" plays
// that stage at once, "#edit" opens the stage editor on the stage saved in this
// browser, "#edit=CODE" on a linked stage shown over it. Adds its controls to the page's
// bar below the picture: Edit, and in the editor Play (Stop while it plays), Undo, Redo,
// Save, Share (a link to copy), Download (.dat), Open (a picked .dat) and Close. The game
// keeps every rule (the buttons are the desktop's keys, fingers and the mouse edit by
// src/input/edit_touch.h); this file only moves text between the page and Module.
'use strict';
(function () {
  // The address is outside input: a bad escape in it is a broken link like any bad
  // code, said on the status line once the page is up, and the page goes on.
  var hash = location.hash.replace(/^#/, '');
  var badEscape = '';
  try {
    hash = decodeURIComponent(hash);
  } catch (e) {
    badEscape = 'a broken %-escape in the address';
  }
  var match = /^(stage|edit)(?:=(.*))?$/.exec(hash);
  var mode = match ? (match[1] == 'stage' ? 'play' : 'edit') : '';
  var code = match && match[2] ? match[2] : '';
  // The mode stays (Edit on a broken #edit link still opens the editor); the code is
  // not handed to the game.
  if (badEscape) code = '';
  Module.zelqLink = {mode: badEscape && mode == 'play' ? '' : mode, code: code};

  var page = location.href.split('#')[0];
  var leaving = false;
  // A new history entry without a hashchange of its own (which would load twice), then
  // one load of it; Back comes here again.
  function go(newHash) {
    if (leaving) return;  // the game says it left the editor every frame until it is gone
    leaving = true;
    history.pushState(null, '', page + (newHash ? '#' + newHash : ''));
    location.reload();
  }
  // Another link pasted into the address bar starts over with it.
  window.addEventListener('hashchange', function () { location.reload(); });

  var style = document.createElement('style');
  style.textContent =
    // Just above the bar, clear of its buttons.
    '#zelq-stage-share { position: fixed; bottom: calc(var(--bar-height) + 4px + env(safe-area-inset-bottom, 0px));' +
    '  left: 4px; width: 24em; max-width: calc(100% - 8px); z-index: 2; display: none; }' +
    '#zelq-stage-ended { position: absolute; left: 0; right: 0; top: 40%; text-align: center; z-index: 2;' +
    '  display: none; color: #fff; background: rgba(0, 0, 0, 0.7); padding: 1em 0; }' +
    '#zelq-stage-ended button { font: 16px sans-serif; margin: 0 0.5em; }' +
    // The editor's controls wrap onto as many rows as the page's width needs, under the
    // help line; page.js fits the picture above them. Pausing has no use there.
    'body.editing #bar { height: auto; flex-direction: column; padding: 2px 4px; gap: 2px; }' +
    'body.editing #help { flex: none; visibility: visible; max-height: none; }' +
    'body.editing #controls { margin-left: 0; flex-wrap: wrap; justify-content: center; }' +
    'body.editing #controls button { padding: 0 6px; min-width: 44px; }' +
    'body.editing #pause-button { display: none; }';
  document.head.appendChild(style);

  var firstPageButton = null;
  function button(parent, id, label, action, keys) {
    var b = document.createElement('button');
    b.id = id;
    b.type = 'button';
    b.textContent = label;
    if (keys) b.title = keys;
    b.addEventListener('click', function (event) {
      event.preventDefault();
      b.blur();  // the keys go back to the game
      action();
    });
    // In the bar the page's own buttons (Pause, Full screen) stay last.
    if (parent.id == 'controls') parent.insertBefore(b, firstPageButton); else parent.appendChild(b);
    return b;
  }

  function build() {
    var bar = document.getElementById('controls');
    firstPageButton = bar.firstElementChild;
    if (mode == 'edit') document.body.classList.add('editing');
    if (mode != 'edit') {
      button(bar, 'zelq-edit', 'Edit', function () { go(mode == 'play' ? 'edit=' + code : 'edit'); });
    } else {
      var current = function () { return Module.zelqEditorCode || '0'; };
      // The editor's own keys, as buttons (web_main.cpp's zelq_editor_button).
      var editorButton = function (which) {
        return function () { if (Module.zelqGame) Module._zelq_editor_button(Module.zelqGame, which); };
      };
      var play = button(bar, 'zelq-play', 'Play', editorButton(0), 'F5; Escape stops');
      Module.zelqEditorPlaying = function (on) { play.textContent = on ? 'Stop' : 'Play'; };
      button(bar, 'zelq-undo', 'Undo', editorButton(1), 'Ctrl+Z');
      button(bar, 'zelq-redo', 'Redo', editorButton(2), 'Ctrl+Y');
      button(bar, 'zelq-save', 'Save', editorButton(3), 'Ctrl+S: kept in this browser');
      var share = document.createElement('input');
      share.id = 'zelq-stage-share';
      share.readOnly = true;
      document.body.appendChild(share);
      button(bar, 'zelq-share', 'Share', function () {
        share.value = page + '#stage=' + current();
        share.style.display = 'block';
        share.select();
        if (navigator.clipboard) navigator.clipboard.writeText(share.value).catch(function () {});
      });
      button(bar, 'zelq-download', 'Download', function () {
        var link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([Module.zelqEditorText || ''], {type: 'text/plain'}));
        link.download = 'stage.dat';
        link.click();
        setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
      });
      var picker = document.createElement('input');
      picker.type = 'file';
      picker.accept = '.dat,text/plain';
      picker.style.display = 'none';
      picker.addEventListener('change', function () {
        var file = picker.files[0];
        if (!file) return;
        // The file's bytes as they are, as the desktop reads a layout file: no text
        // decoding, and a NUL ends nothing but its own line's cells. The loader never
        // reads further than the first bytes; one more tells a longer file apart.
        file.slice(0, Module.zelqLayoutReadBytes || file.size).arrayBuffer().then(function (bytes) {
          Module.zelqOpenBytes = new Uint8Array(bytes);
        }, function (e) {
          Module.zelqLinkBroken('the picked file could not be read: ' + e);
        });
        picker.value = '';
      });
      document.body.appendChild(picker);
      button(bar, 'zelq-open', 'Open', function () { picker.click(); });
      // As Escape: with unsaved changes the first Close only says so on the picture.
      button(bar, 'zelq-close', 'Close', editorButton(4), 'Escape');
      document.getElementById('help').textContent = touchFirst
        ? 'Tap places the kind picked below the field, hold clears, drag paints.'
        : 'Click places the kind picked below the field, the right button clears, drag paints; ' +
          'arrows, 1-9 and 0 work too.';
      // Leaving the page some other way with changes not saved asks first.
      window.addEventListener('beforeunload', function (event) {
        if (leaving || !Module.zelqEditorUnsaved) return;
        event.preventDefault();
        event.returnValue = '';
      });
      // Keys the editor uses that the browser would take for itself.
      document.addEventListener('keydown', function (event) {
        var key = event.key.toLowerCase();
        if (event.key == 'F5' || event.key == 'Backspace' ||
            ((event.ctrlKey || event.metaKey) && (key == 's' || key == 'z' || key == 'y'))) {
          event.preventDefault();
        }
      }, true);
    }

    var ended = document.createElement('div');
    ended.id = 'zelq-stage-ended';
    ended.appendChild(document.createTextNode('Stage over. '));
    button(ended, 'zelq-again', 'Play again', function () { location.reload(); });
    button(ended, 'zelq-edit-this', 'Edit it', function () { go('edit=' + code); });
    document.body.appendChild(ended);
    fitCanvas();  // the bar may have grown
  }

  Module.zelqLinkRunEnded = function () {
    document.getElementById('zelq-stage-ended').style.display = 'block';
  };
  // The reason stays on the status line, which the loader empties once the game runs.
  var brokenText = '';
  var setStatus = Module.setStatus;
  Module.setStatus = function (text) {
    if (setStatus) setStatus(text || brokenText);
  };
  Module.zelqLinkBroken = function (reason) {
    brokenText = 'This stage link does not work: ' + reason;
    Module.setStatus(brokenText);
  };
  Module.zelqEditorClosed = function () { go(''); };
  if (badEscape) Module.zelqLinkBroken(badEscape);

  if (document.body) build(); else document.addEventListener('DOMContentLoaded', build);
})();
