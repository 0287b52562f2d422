// The offline copy of the page: every file of one build, cached together under that
// build's version, answered from the cache first. The build writes in its version and
// the SHA-256 of every file it serves (web/site_version.cmake); a file is cached only
// when its bytes are that build's, so a server caught half-way through an update never
// puts another build's file into this one.
// - Install takes every file an older build of this scope has with the same bytes from
//   that build's cache, and fetches the rest of what a start needs (SHELL) at low
//   priority: on a first visit the page has it already and is busy with the rest. The
//   other pieces come as the page streams them: through this worker once it is in
//   charge, handed over (a message) before that.
// - A new build waits until no page of the old one is open: taking over a page that has
//   started would hand it the new build's files under the old build's page. Only the
//   very first install, with no build in charge, takes the open page at once.
// - Caches are named by this copy's scope: other copies on the same origin (/a/ and
//   /b/) keep theirs; activate drops this scope's older builds only.
'use strict';
var VERSION = '@ZELQ_SITE_VERSION@';
var DIGESTS = @ZELQ_SITE_DIGESTS@;
// This build's names of the files named by their contents: an update changes the names
// of the files that changed, and only those are fetched again.
var NAMES = @ZELQ_SITE_NAMES@;
var SHELL = ['./', 'index.html', 'page.js', 'stage_link.js', 'run_watch.js', 'world.js', 'zelq-block.js', 'zelq-block.wasm', 'zelq-block.data',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'].map(function (name) {
  return NAMES[name] || name;
});
var PREFIX = 'zelq-block ' + self.registration.scope + ' ';
var CACHE = PREFIX + VERSION;
// Named before caches were kept by scope: one of them is this scope's when it holds this
// scope's own page.
var UNSCOPED = /^zelq-block-[0-9a-f]{16}$/;

var TYPES = { html: 'text/html; charset=utf-8', js: 'text/javascript', wasm: 'application/wasm',
  data: 'application/octet-stream', png: 'image/png', ogg: 'audio/ogg', wav: 'audio/wav',
  webmanifest: 'application/manifest+json' };

// The site's name of a URL ("index.html", "data/stage02.png"; "" for the page itself),
// or null when it is none of this build's files.
function siteName(url) {
  var scope = self.registration.scope;
  var bare = url.split('#')[0].split('?')[0];
  if (bare.indexOf(scope) !== 0) return null;
  var name = bare.slice(scope.length);
  return name === '' || Object.prototype.hasOwnProperty.call(DIGESTS, name) ? name : null;
}

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (b) {
    return (b < 16 ? '0' : '') + b.toString(16);
  }).join('');
}

// The bytes as a cached answer when they are this build's file `name`; null otherwise.
function verified(name, bytes) {
  var file = name === '' ? 'index.html' : name;
  return crypto.subtle.digest('SHA-256', bytes).then(function (digest) {
    if (hex(digest) !== DIGESTS[file]) return null;
    var type = TYPES[file.slice(file.lastIndexOf('.') + 1)] || 'application/octet-stream';
    return new Response(bytes, { status: 200, headers: { 'Content-Type': type } });
  });
}

// This build's file from the server, or a failure when the server has something else.
function fetchVerified(name, priority) {
  var request = new Request(name === '' ? './' : name, { cache: 'reload' });
  return fetch(request, { priority: priority }).then(function (response) {
    if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
    return response.arrayBuffer();
  }).then(function (bytes) {
    return verified(name, bytes);
  }).then(function (answer) {
    if (!answer) throw new Error((name || './') + ' on the server is not this build\'s');
    return answer;
  });
}

function keep(cache, name, answer) {
  return cache.put(name === '' ? './' : name, answer);
}

// This build's file `name` as an older build of this scope cached it, or null.
function fromOlder(older, name) {
  return older.reduce(function (found, cache) {
    return found.then(function (answer) {
      if (answer) return answer;
      return cache.match(name === '' ? './' : name).then(function (hit) {
        return hit ? hit.arrayBuffer().then(function (bytes) { return verified(name, bytes); }) : null;
      });
    });
  }, Promise.resolve(null));
}

self.addEventListener('install', function (event) {
  var first = !self.registration.active;
  var names = [''].concat(Object.keys(DIGESTS));
  event.waitUntil(Promise.all([caches.open(CACHE), caches.keys().then(function (all) {
    return Promise.all(all.filter(function (n) { return n.indexOf(PREFIX) === 0 && n !== CACHE; })
      .map(function (n) { return caches.open(n); }));
  })]).then(function (opened) {
    var cache = opened[0], older = opened[1];
    return Promise.all(names.map(function (name) {
      return cache.match(name === '' ? './' : name).then(function (hit) {
        return hit || fromOlder(older, name).then(function (answer) {
          if (answer) return keep(cache, name, answer);
          if (SHELL.indexOf(name === '' ? './' : name) < 0) return null;  // the page streams it
          return fetchVerified(name, 'low').then(function (fetched) { return keep(cache, name, fetched); });
        });
      });
    }));
  }).then(function () {
    if (first) return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.map(function (name) {
      if (name.indexOf(PREFIX) === 0) return name !== CACHE ? caches.delete(name) : null;
      if (!UNSCOPED.test(name)) return null;
      return caches.open(name).then(function (old) {
        return old.match(self.registration.scope);
      }).then(function (ours) {
        if (ours) return caches.delete(name);
      });
    }));
  }).then(function () { return self.clients.claim(); }));
});

// A piece the page fetched before this worker was in charge.
self.addEventListener('message', function (event) {
  var piece = event.data;
  if (!piece || typeof piece.path !== 'string' || !(piece.bytes instanceof ArrayBuffer)) return;
  var name = siteName(new URL(piece.path, self.registration.scope).href);
  if (name === null) return;
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.match(name).then(function (hit) {
      if (hit) return null;
      return verified(name, piece.bytes).then(function (answer) {
        if (answer) return keep(cache, name, answer);
      });
    });
  }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  // A world ranking's answers change with every run sent: the network's, never a copy.
  if (new URL(event.request.url).pathname.indexOf('/api/') >= 0) return;
  var name = siteName(event.request.url);
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (hit) {
      if (hit) return hit;
      if (name === null) return fetch(event.request);
      // One of this build's files that is not here yet: this build's bytes only.
      return fetchVerified(name, 'auto').then(function (answer) {
        return keep(cache, name, answer.clone()).then(function () { return answer; });
      }, function () {
        return new Response('', { status: 503, statusText: 'Not this build\'s file' });
      });
    });
  }));
});
