// Keeps the page's own files for a visit with no network (sw.js). The
// worker starts once the program has shown its form and that frame is
// painted, so that it takes nothing from the page's start.
if ('serviceWorker' in navigator) {
  const root = document.documentElement;
  const register = () => requestAnimationFrame(() => setTimeout(() =>
    navigator.serviceWorker.register('sw.js')));
  if (root.dataset.ready) {
    register();
  } else {
    const watch = new MutationObserver(() => {
      if (!root.dataset.ready) return;
      watch.disconnect();
      register();
    });
    watch.observe(root, { attributes: true, attributeFilter: ['data-ready'] });
  }
}
