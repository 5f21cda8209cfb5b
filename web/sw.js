// Keeps the page's own files, so that it loads with no network. The cache
// is named by their content: a build with new files is a new cache, and the
// worker that brings it drops the old one.
const CACHE = 'dice-@hash@';
const FILES = ['./', 'index.html', 'dice.css', 'Dice.js', 'Dice.wasm', 'offline.js', 'manifest.webmanifest',
  'icon-32.png', 'icon-192.png'];
// Each file's SHA-256 in this build.
const SUMS = {@sums@
};

const hex = async (response) => Array.from(
  new Uint8Array(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())),
  (byte) => byte.toString(16).padStart(2, '0')).join('');

// The browser's own copy, if it has one; none is fetched.
const stored = (url) => fetch(url, { cache: 'only-if-cached', mode: 'same-origin' })
  .catch(() => null);

// The copy that the page has just loaded (the page itself under either of
// its names), when it is this build's, so that a first visit fetches
// nothing twice; else the server's, as after a rebuild.
const keep = async (cache, file) => {
  const page = file === './' || file === 'index.html';
  for (const url of page ? ['./', 'index.html'] : [file]) {
    const copy = await stored(url);
    if (copy?.ok && await hex(copy) === SUMS[page ? 'index.html' : file]) return cache.put(file, copy);
  }
  return cache.add(new Request(file, { cache: 'no-cache' }));
};

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(FILES.map((file) => keep(cache, file))))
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
