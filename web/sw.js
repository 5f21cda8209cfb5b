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

// What the host answered is the page only when it is: an error (a host
// that is down says 503) or a captive portal's own page in its place
// (200, HTML for every address) is not, and the kept copy serves instead.
const isOurs = async (request, response) => {
  if (!response?.ok) return false;
  const html = (response.headers.get('Content-Type') || '').startsWith('text/html');
  if (request.mode !== 'navigate') return !html;
  return html && (await response.clone().text()).includes('src="offline.js"');
};

// An answer with nothing said of caching is asked for again next time: the
// page's own memory of a file, which a reload does not ask, would keep it.
const revalidated = (answer) => {
  if (answer.headers.has('Cache-Control')) return answer;
  const headers = new Headers(answer.headers);
  headers.set('Cache-Control', 'no-cache');
  return new Response(answer.body, { status: answer.status, statusText: answer.statusText, headers });
};

// The network first, and past the browser's cache (which, with no
// Cache-Control from the host, takes an old build's files as fresh), so
// that a new build shows at once; the kept copy when there is no network or
// what came is not the page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    let answer = null;
    try {
      answer = (await event.preloadResponse) || await fetch(new Request(request, { cache: 'no-cache' }));
      if (await isOurs(request, answer)) return revalidated(answer);
    } catch {
      // no network: the kept copy
    }
    return (await caches.match(request, { cacheName: CACHE, ignoreSearch: true })) ||
      answer || Response.error();
  })());
});
