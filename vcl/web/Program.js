// The program's own script, as the page named it: while it runs for the
// first time the browser says which one it is, later not.
Module['programUrl'] = document.currentScript ? document.currentScript.src : '';
