// The page's half of the web backend: the DOM writes and reads that C++
// cannot make itself, called with numbers and UTF-8 strings. An element is
// a number, its place in Page.elements; 0 is none.
mergeInto(LibraryManager.library, {
  $Page: {
    elements: [null],
    programUrl: '',
    adopted: [],
    typed: [],
    // What a person did to the page's form before the program ran: the
    // keys that the form may act on (not typing or editing in a box) and
    // clicks on a button, done again once the program runs.
    early: [],
    earlyKey: function(event) {
      var active = document.activeElement, inBox = active && active.tagName === 'INPUT';
      if (event.isComposing || event.keyCode === 229 || event.ctrlKey || event.metaKey) return;
      var character = event.key.length === 1 || event.key.length === 2 && event.key.codePointAt(0) > 0xFFFF;
      if (inBox ? !(event.altKey && character) && event.key !== 'Enter' && event.key !== 'Tab'
                : !character && event.key !== 'Enter' && event.key !== 'Tab') return;
      event.preventDefault();
      var button = active && active.tagName === 'BUTTON';
      Page.early.push(button && event.key === ' ' ? {click: active} : {key: event, target: active});
    },
    earlyClick: function(event) {
      var button = event.target.closest && event.target.closest('button');
      if (button) Page.early.push({click: button});
    },
    listenEarly: function(on) {
      var how = on ? 'addEventListener' : 'removeEventListener';
      document[how]('keydown', Page.earlyKey, true);
      document[how]('click', Page.earlyClick, true);
    },
    replay: function() {
      Page.listenEarly(false);
      var early = Page.early;
      Page.early = [];
      early.forEach(function(done) {
        if (done.click) {
          if (done.click.isConnected) done.click.click();
          return;
        }
        var e = done.key;
        if (done.target && done.target !== document.activeElement && done.target.isConnected &&
            done.target !== document.body) {
          done.target.focus();
        }
        var again = new KeyboardEvent('keydown', {key: e.key, code: e.code, altKey: e.altKey,
            shiftKey: e.shiftKey, ctrlKey: e.ctrlKey, metaKey: e.metaKey, bubbles: true,
            cancelable: true});
        (document.activeElement || document.body).dispatchEvent(again);
      });
    },
    // The number of an element, given one at its first use.
    handle: function(element) {
      if (!element) return 0;
      var found = Page.elements.indexOf(element);
      return found > 0 ? found : Page.elements.push(element) - 1;
    },
    // A text into the program's buffer; its whole length in bytes, which
    // is more than the buffer takes when it did not fit.
    text: function(text, buffer, size) {
      stringToUTF8(text, buffer, size);
      return lengthBytesUTF8(text);
    },
    // The program can run no more (out of memory, or an abort): the page
    // says so, in a box of its own, since none of the program's can show.
    stopped: function() {
      if (document.getElementById('Stopped')) return;
      var box = document.createElement('dialog');
      box.id = 'Stopped';
      box.setAttribute('role', 'alertdialog');
      var text = document.createElement('p');
      text.textContent = 'Dice has stopped working. Reload the page to go on.';
      var buttons = document.createElement('form');
      buttons.method = 'dialog';
      var reload = document.createElement('button');
      reload.textContent = 'Reload';
      buttons.append(reload);
      box.append(text, buttons);
      box.addEventListener('close', function() { location.reload(); });
      document.body.append(box);
      box.showModal();
    },
  },
  // The program's own script, as the page named it: while it runs for the
  // first time the browser says which one it is, later not.
  $Page__postset: 'Page.programUrl = document.currentScript ? document.currentScript.src : "";' +
                  'Module["onAbort"] = Page.stopped; Page.listenEarly(true);',

  PageCreateElement__deps: ['$Page'],
  PageCreateElement: function(tag, id, className) {
    tag = UTF8ToString(tag);
    var shown = id && document.getElementById(UTF8ToString(id));
    if (shown && shown.tagName === tag.toUpperCase() && Page.elements.indexOf(shown) < 0) {
      Page.adopted.push(shown);
      // What a user typed into the page's box before the program ran stays.
      if (tag === 'input' && shown.value !== shown.defaultValue) Page.typed.push(shown);
      return Page.handle(shown);
    }
    var element = document.createElement(tag);
    if (id) element.id = UTF8ToString(id);
    if (className) element.className = UTF8ToString(className);
    return Page.handle(element);
  },
  PageElementById__deps: ['$Page'],
  PageElementById: function(id) {
    return Page.handle(document.getElementById(UTF8ToString(id)));
  },
  PageQuery__deps: ['$Page'],
  PageQuery: function(element, selector) {
    return Page.handle(Page.elements[element].querySelector(UTF8ToString(selector)));
  },
  // Into the element, or into the page's body from 0.
  PageAppend__deps: ['$Page'],
  PageAppend: function(parent, child) {
    parent = parent ? Page.elements[parent] : document.body;
    child = Page.elements[child];
    // An adopted element is where the program puts it; moving it would take
    // the focus from it.
    if (child.parentNode === parent && Page.adopted.indexOf(child) >= 0) return;
    parent.append(child);
  },
  PageRemove__deps: ['$Page'],
  PageRemove: function(element) {
    Page.elements[element].remove();
    Page.elements[element] = null;
  },

  PageSetAttribute__deps: ['$Page'],
  PageSetAttribute: function(element, name, value) {
    Page.elements[element].setAttribute(UTF8ToString(name), UTF8ToString(value));
  },
  // A property of the object model that is true or false (hidden, spellcheck).
  PageSetFlag__deps: ['$Page'],
  PageSetFlag: function(element, name, value) {
    Page.elements[element][UTF8ToString(name)] = !!value;
  },
  PageAddClass__deps: ['$Page'],
  PageAddClass: function(element, name) {
    Page.elements[element].classList.add(UTF8ToString(name));
  },
  // The object model's style, which the page's policy allows.
  PageSetStyle__deps: ['$Page'],
  PageSetStyle: function(element, property, value) {
    Page.elements[element].style.setProperty(UTF8ToString(property), UTF8ToString(value));
  },
  PagePlace__deps: ['$Page'],
  PagePlace: function(element, left, top, width, height) {
    var style = Page.elements[element].style;
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
  },
  PageSetSize__deps: ['$Page'],
  PageSetSize: function(element, width, height) {
    var style = Page.elements[element].style;
    style.width = width + 'px';
    style.height = height + 'px';
  },

  PageSetText__deps: ['$Page'],
  PageSetText: function(element, text) {
    Page.elements[element].textContent = UTF8ToString(text);
  },
  // A caption with its accelerator underlined: text nodes and one <u>,
  // nothing read as markup.
  PageSetCaption__deps: ['$Page'],
  PageSetCaption: function(element, before, key, after) {
    var target = Page.elements[element];
    target.textContent = UTF8ToString(before);
    if (!HEAPU8[key]) return;
    var underline = document.createElement('u');
    underline.textContent = UTF8ToString(key);
    target.append(underline, UTF8ToString(after));
  },
  PageSetValue__deps: ['$Page'],
  PageSetValue: function(element, text) {
    var box = Page.elements[element], typed = Page.typed.indexOf(box);
    if (typed >= 0) {
      Page.typed.splice(typed, 1);
      return;
    }
    box.value = UTF8ToString(text);
  },
  PageValue__deps: ['$Page'],
  PageValue: function(element, buffer, size) {
    return Page.text(Page.elements[element].value, buffer, size);
  },
  PageSetTitle: function(text) {
    document.title = UTF8ToString(text);
  },

  PageFocus__deps: ['$Page'],
  PageFocus: function(element) {
    Page.elements[element].focus();
  },
  PageSelect__deps: ['$Page'],
  PageSelect: function(element) {
    Page.elements[element].select();
  },
  // Shown (in the page and not hidden) and enabled.
  PageCanFocus__deps: ['$Page'],
  PageCanFocus: function(element) {
    var target = Page.elements[element];
    return target.isConnected && !target.hidden && !target.disabled;
  },
  // The element that has the focus; 0 for none or the page's body. Another
  // element than the program's gets a number too, matching no control.
  PageFocused__deps: ['$Page'],
  PageFocused: function() {
    var active = document.activeElement;
    return active === document.body ? 0 : Page.handle(active);
  },
  // Where the focus is, for the form's keys: -1 when it is outside the
  // form (such as in the error box), else 1 when it takes text, 2 on a button.
  PageKeyFocus__deps: ['$Page'],
  PageKeyFocus: function(form) {
    var active = document.activeElement;
    if (!active) return 0;
    if (active !== document.body && !Page.elements[form].contains(active)) return -1;
    return (active.tagName === 'INPUT' || active.isContentEditable ? 1 : 0) |
           (active.tagName === 'BUTTON' ? 2 : 0);
  },
  // The program's element at a point of the viewport, or the one that
  // holds what is there (the <u> of a caption).
  PageElementAt__deps: ['$Page'],
  PageElementAt: function(x, y) {
    var target = document.elementFromPoint(x, y);
    while (target && Page.elements.indexOf(target) < 0) target = target.parentElement;
    return target ? Page.elements.indexOf(target) : 0;
  },

  PageMatchesMedia: function(query) {
    return matchMedia(UTF8ToString(query)).matches;
  },
  PageContentWidth__deps: ['$Page'],
  PageContentWidth: function(element) {
    return Math.ceil(Page.elements[element].scrollWidth);
  },
  PageSetReady__deps: ['$Page'],
  PageSetReady: function() {
    document.documentElement.dataset.ready = '1';
    Page.replay();
  },
  PageShowModal__deps: ['$Page'],
  PageShowModal: function(element) {
    var box = Page.elements[element];
    if (!box.open) box.showModal();
  },
  PageProgramUrl__deps: ['$Page'],
  PageProgramUrl: function(buffer, size) {
    return Page.text(Page.programUrl, buffer, size);
  },
});
