// The offline copy of the page: every file of one build, cached together under that
// build's version, answered from the cache first. A new build has a new version, so
// its worker caches the new files whole and then drops every older cache: a page never
// mixes files of two builds. The build writes the version in (web/site_version.cmake).
'use strict';
var VERSION = '@ZELQ_SITE_VERSION@';
var CACHE = 'zelq-block-' + VERSION;
var FILES = ['./', 'index.html', 'page.js', 'stage_link.js', 'zelq-block.js', 'zelq-block.wasm', 'zelq-block.data',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', function (event) {
  // Straight from the server, never from the browser's HTTP cache of an older build.
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('zelq-block-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
