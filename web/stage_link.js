// Stages in the page. Reads the address before the game starts: "#stage=CODE" plays
// that stage at once, "#edit" opens the stage editor on the stage saved in this
// browser, "#edit=CODE" on a linked stage. Adds its controls to the page's bar below the
// picture: Edit, and in the editor Play, Share (a link to copy), Download (.dat), Open (a
// picked .dat) and Close. The game keeps every rule; this file only moves text between
// the page and Module.
'use strict';
(function () {
  var hash = decodeURIComponent(location.hash.replace(/^#/, ''));
  var match = /^(stage|edit)(?:=(.*))?$/.exec(hash);
  var mode = match ? (match[1] == 'stage' ? 'play' : 'edit') : '';
  var code = match && match[2] ? match[2] : '';
  Module.zelqLink = {mode: mode, code: code};

  var page = location.href.split('#')[0];
  function go(newHash) {
    location.hash = newHash;
    location.reload();
  }
  // Another link pasted into the address bar starts over with it.
  window.addEventListener('hashchange', function () { location.reload(); });

  var style = document.createElement('style');
  style.textContent =
    // Just above the bar, clear of its buttons.
    '#zelq-stage-share { position: fixed; bottom: calc(40px + env(safe-area-inset-bottom, 0px));' +
    '  left: 4px; width: 24em; max-width: calc(100% - 8px); z-index: 2; display: none; }' +
    '#zelq-stage-ended { position: absolute; left: 0; right: 0; top: 40%; text-align: center; z-index: 2;' +
    '  display: none; color: #fff; background: rgba(0, 0, 0, 0.7); padding: 1em 0; }' +
    '#zelq-stage-ended button { font: 16px sans-serif; margin: 0 0.5em; }' +
    // The editor's five controls take the bar's width from the help line.
    'body.editing #help { display: none; }' +
    'body.editing #controls { margin-left: 0; flex-wrap: nowrap; overflow-x: auto; }' +
    'body.editing #controls button { padding: 0 6px; }';
  document.head.appendChild(style);

  // The editor takes keys alone in the page, so a device whose main pointer is a finger
  // is not offered it (its bar has no room to spare either); "#edit" still opens it.
  var keyboardLikely = !(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  var firstPageButton = null;
  function button(parent, id, label, action) {
    var b = document.createElement('button');
    b.id = id;
    b.type = 'button';
    b.textContent = label;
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
      if (keyboardLikely) button(bar, 'zelq-edit', 'Edit', function () { go(mode == 'play' ? 'edit=' + code : 'edit'); });
    } else {
      var current = function () { return Module.zelqEditorCode || '0'; };
      button(bar, 'zelq-play', 'Play', function () { go('stage=' + current()); });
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
        file.text().then(function (text) { Module.zelqOpenText = text; });
        picker.value = '';
      });
      document.body.appendChild(picker);
      button(bar, 'zelq-open', 'Open', function () { picker.click(); });
      button(bar, 'zelq-close', 'Close', function () { go(''); });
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
    if (keyboardLikely) button(ended, 'zelq-edit-this', 'Edit it', function () { go('edit=' + code); });
    document.body.appendChild(ended);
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

  if (document.body) build(); else document.addEventListener('DOMContentLoaded', build);
})();
