// Keeps the page's own files for a visit with no network (sw.js), once
// the page itself has loaded.
if ('serviceWorker' in navigator) {
  addEventListener('load', () => navigator.serviceWorker.register('sw.js'));
}
