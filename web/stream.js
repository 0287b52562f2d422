// The game's pictures and tunes that the first download leaves out, fetched one after
// another once the title shows, in the order a run needs them (web_main.cpp names them).
// Each one that comes in is put where the game reads it (in memory, a picture decoded as
// the first download's are) and handed to the game between two ticks, which uses it if
// it is still missing it (web_take_arrived). One the game needs now goes first
// (platform_file_wanted). A fetch that fails is tried again, later and later.
// The offline copy (sw.js) is registered once the title shows, so that it never slows
// the first visit down; what the page fetched before it took charge is handed to it,
// so it never downloads a second copy.
Module['zelqArrived'] = [];
Module['zelqStreamLeft'] = -1;  // pieces still to come; -1 until the title shows
(function () {
  var RETRY_FIRST_MS = 1000;
  var RETRY_MOST_MS = 30000;
  var queue = [];        // paths still to fetch, the next first
  var fetching = null;   // the path being fetched
  var started = false;   // the title has shown
  var retryMs = RETRY_FIRST_MS;
  var forWorker = [];    // pieces fetched while no offline copy took charge: {path, bytes}
  var worker = null;     // the offline copy's active worker, once there is one

  function readable(path) {
    try {
      return FS.analyzePath('/' + path).exists;
    } catch (e) {
      return false;
    }
  }

  function left() {
    Module['zelqStreamLeft'] = queue.length + (fetching ? 1 : 0);
  }

  function handToWorker() {
    if (!worker) return;
    forWorker.splice(0).forEach(function (piece) {
      // Quoted: the worker reads these names, and the release script is minified.
      worker.postMessage({ 'path': piece.path, 'bytes': piece.bytes }, [piece.bytes]);
    });
  }

  // A picture is decoded by the browser, as the first download's pictures are (the
  // game's picture loader finds it among them); anything else is kept as it came.
  // done(false) when the browser cannot show the picture: the game is not told it came,
  // since its load would fail again and want it again, a fetch a frame for ever.
  function putInPlace(path, bytes, done) {
    var slash = path.lastIndexOf('/');
    var folder = '/' + path.slice(0, Math.max(slash, 0));
    var name = path.slice(slash + 1);
    if (slash > 0) FS.mkdirTree(folder);
    if (/\.png$/i.test(name)) {
      FS.createPreloadedFile(folder, name, bytes, true, false, function () { done(true); }, function () {
        console.warn('ZELQ block: ' + path + ' is not a picture the browser can show');
        done(false);
      });
    } else {
      FS.writeFile('/' + path, bytes);
      done(true);
    }
  }

  function next() {
    if (fetching) return;
    while (queue.length > 0 && readable(queue[0])) queue.shift();
    if (queue.length === 0) {
      left();
      return;
    }
    fetching = queue.shift();
    left();
    var path = fetching;
    var controlled = !!(navigator.serviceWorker && navigator.serviceWorker.controller);
    fetch(path).then(function (response) {
      if (response.status === 404) {
        // Not part of this site: the game goes on without it.
        console.warn('ZELQ block: ' + path + ' is not there');
        return null;
      }
      if (!response.ok) throw new Error(path + ': HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (buffer) {
      retryMs = RETRY_FIRST_MS;
      if (!buffer) return finished();
      if (!controlled) forWorker.push({ path: path, bytes: buffer.slice(0) });
      handToWorker();
      putInPlace(path, new Uint8Array(buffer), function (usable) {
        if (usable) Module['zelqArrived'].push(path);
        finished();
      });
    }, function () {
      // No network for now: this piece goes first again, a while later.
      queue.unshift(path);
      fetching = null;
      left();
      setTimeout(next, retryMs);
      retryMs = Math.min(retryMs * 2, RETRY_MOST_MS);
    });
    function finished() {
      fetching = null;
      next();
    }
  }

  // The game needs this file now: it is fetched before the others.
  Module['zelqWant'] = function (path) {
    if (readable(path) || path === fetching) return;
    var at = queue.indexOf(path);
    if (at >= 0) queue.splice(at, 1);
    queue.unshift(path);
    next();
  };

  Module['zelqTitleShown'] = function (paths) {
    if (started) return;
    started = true;
    Module['zelqTitleAt'] = performance.now();  // for the page's tests and benchmark
    paths.split('\n').forEach(function (path) {
      if (path && queue.indexOf(path) < 0 && path !== fetching) queue.push(path);
    });
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    next();
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    // After the frame that shows the title, not inside it.
    setTimeout(function () {
      navigator.serviceWorker.register('sw.js').then(function () {
        return navigator.serviceWorker.ready;
      }).then(function (registration) {
        worker = registration.active;
        handToWorker();
      }).catch(function (e) {
        console.warn('ZELQ block: no offline copy: ' + e);
      });
    }, 0);
  };
})();
