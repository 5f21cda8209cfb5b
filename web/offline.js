// Says on the page when the program cannot start, and keeps the page's own
// files for a visit with no network (sw.js). The worker starts once the
// program has shown its form and that frame is painted, so that it takes
// nothing from the page's start.
const root = document.documentElement;

// Without this the reason is only in the console and the page stays empty.
const couldNotStart = () => {
  if (root.dataset.ready || document.getElementById('Trouble')) return;
  const why = location.protocol === 'file:'
    ? 'a page opened as a file cannot load its program: open it through a web server ' +
      '(http:// or https://).'
    : typeof WebAssembly !== 'object'
      ? 'this browser cannot run WebAssembly, or has it turned off.'
      : typeof Module === 'undefined'
        ? 'a file of the page is missing on the server (Dice.js).'
        : 'a file of the page is missing or damaged on the server (Dice.wasm).';
  const note = document.createElement('p');
  note.id = 'Trouble';
  note.className = 'trouble';
  note.setAttribute('role', 'alert');
  note.textContent = 'Dice could not start: ' + why;
  document.body.prepend(note);
};

if (!root.dataset.ready) {
  if (typeof WebAssembly !== 'object') {
    couldNotStart();
  } else {
    // A file that did not load (captured: its error does not bubble), the
    // program's own failure to start, and its script that never ran.
    addEventListener('error', (event) => {
      const file = event.target;
      if (file instanceof Element && file.tagName !== 'SCRIPT' && file.rel !== 'preload') return;
      couldNotStart();
    }, true);
    addEventListener('unhandledrejection', couldNotStart);
    addEventListener('load', () => {
      if (typeof Module === 'undefined') couldNotStart();
    });
    // From a file the program's own request may have failed before this
    // ran; the same request tells.
    if (location.protocol === 'file:') {
      fetch('Dice.wasm').then((answer) => answer.ok || couldNotStart(), couldNotStart);
    }
  }
}

// A host that requires Trusted Types lets only a policy's URL register a
// worker; a host that refuses the policy leaves the page without one.
const workerUrl = () => {
  if (!self.trustedTypes) return 'sw.js';
  return trustedTypes.createPolicy('dice-worker', {
    createScriptURL: (url) => {
      if (url !== 'sw.js') throw new TypeError(`not the page's worker: ${url}`);
      return url;
    },
  }).createScriptURL('sw.js');
};

if ('serviceWorker' in navigator) {
  const register = () => requestAnimationFrame(() => setTimeout(() => {
    try {
      navigator.serviceWorker.register(workerUrl()).catch(() => {});
    } catch {
      // The page works on without its offline copy.
    }
  }));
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
