// Keeps the page's own files, so that it loads with no network. The cache
// is named by their content: a build with new files is a new cache, and the
// worker that brings it drops the old one.
const CACHE = 'dice-@hash@';
const FILES = ['./', 'index.html', 'dice.css', 'Dice.js', 'Dice.wasm', 'offline.js', 'manifest.webmanifest',
  'icon-32.png', 'icon-192.png'];

self.addEventListener('install', (event) => {
  // From the server, not from the browser's copies of the files that they replace.
  const requests = FILES.map((file) => new Request(file, { cache: 'no-cache' }));
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(requests))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== CACHE)
      .map((name) => caches.delete(name))))
    // A page's own request goes out while the worker starts, not after.
    .then(() => self.registration.navigationPreload?.enable())
    .then(() => self.clients.claim()));
});

// The network first, so that a new build shows at once; the kept copy when
// there is no network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    try {
      return (await event.preloadResponse) || await fetch(request);
    } catch {
      return (await caches.match(request, { cacheName: CACHE, ignoreSearch: true })) ||
        Response.error();
    }
  })());
});
