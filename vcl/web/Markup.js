// Run before the program under Node at build time: as much of a page as the
// program uses while it makes and shows its form. When it is done, the
// form is printed as markup, and its elements' styles as a style sheet, so
// that the page shows the form before any script runs; the program adopts
// those elements when it runs in the browser.
(function() {
  function Style() {
    this.properties = [];
  }
  Style.prototype.setProperty = function(name, value) {
    name = String(name);
    value = String(value);
    var found = this.properties.findIndex(function(p) { return p[0] === name; });
    if (found >= 0) this.properties[found][1] = value;
    else this.properties.push([name, value]);
  };
  ['left', 'top', 'width', 'height'].forEach(function(name) {
    Object.defineProperty(Style.prototype, name, {
      set: function(value) { this.setProperty(name, value); },
    });
  });

  function Element(tag) {
    this.tagName = tag.toUpperCase();
    this.attributes = [];
    this.childNodes = [];
    this.parentNode = null;
    this.style = new Style();
    this.classList = {add: function(name) { this.owner.className += (this.owner.className ? ' ' : '') + name; }, owner: this};
    this.className = '';
    this.hidden = false;
    this.value = '';
  }
  Element.prototype.setAttribute = function(name, value) {
    if (name === 'id') { this.id = String(value); return; }
    var found = this.attributes.findIndex(function(a) { return a[0] === name; });
    if (found >= 0) this.attributes[found][1] = String(value);
    else this.attributes.push([name, String(value)]);
  };
  Element.prototype.append = function() {
    for (var i = 0; i < arguments.length; ++i) {
      var child = arguments[i];
      if (typeof child === 'string') child = {text: child};
      if (child.parentNode) child.parentNode.childNodes.splice(child.parentNode.childNodes.indexOf(child), 1);
      child.parentNode = this;
      this.childNodes.push(child);
    }
  };
  Element.prototype.remove = function() {
    if (this.parentNode) this.parentNode.childNodes.splice(this.parentNode.childNodes.indexOf(this), 1);
    this.parentNode = null;
  };
  Element.prototype.addEventListener = function() {};
  Element.prototype.focus = function() { document.activeElement = this; };
  Element.prototype.select = function() {};
  Element.prototype.contains = function(other) {
    for (; other; other = other.parentNode) if (other === this) return true;
    return false;
  };
  Element.prototype.querySelector = function() { return null; };
  Object.defineProperty(Element.prototype, 'textContent', {
    set: function(text) {
      this.childNodes = [];
      if (String(text)) this.append(String(text));
    },
  });
  Object.defineProperty(Element.prototype, 'isConnected', {
    get: function() { return document.body.contains(this); },
  });

  function escape(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
        .replace(/"/g, '&quot;');
  }
  function markup(element, indent) {
    if (element.text !== undefined) return escape(element.text);
    var tag = element.tagName.toLowerCase();
    var text = '<' + tag;
    if (element.id) text += ' id="' + escape(element.id) + '"';
    if (element.className) text += ' class="' + escape(element.className) + '"';
    element.attributes.forEach(function(a) { text += ' ' + a[0] + '="' + escape(a[1]) + '"'; });
    if (element.spellcheck === false) text += ' spellcheck="false"';
    if (element.hidden) text += ' hidden';
    if (tag === 'input') return text + ' value="' + escape(element.value) + '">';
    var inner = element.childNodes.map(function(c) { return markup(c, indent + '  '); });
    var nested = element.childNodes.some(function(c) { return c.tagName && c.tagName !== 'U'; });
    return text + '>' + (nested ? '\n' + indent + '  ' + inner.join('\n' + indent + '  ') + '\n' + indent
                                : inner.join('')) + '</' + tag + '>';
  }
  function styles(element, out) {
    if (!element.tagName) return out;
    if (element.style.properties.length) {
      if (!element.id) throw new Error('a ' + element.tagName + ' has no id to style it by');
      out.push('#' + element.id + ' {\n' + element.style.properties.map(function(p) {
        return '  ' + p[0] + ': ' + p[1] + ';';
      }).join('\n') + '\n}');
    }
    element.childNodes.forEach(function(c) { styles(c, out); });
    return out;
  }

  var body = new Element('body');
  var root = new Element('html');
  root.clientWidth = 1024;
  root.clientHeight = 768;
  root.dataset = {};
  globalThis.document = {
    body: body,
    documentElement: root,
    activeElement: body,
    currentScript: {src: 'Dice.js'},
    title: '',
    createElement: function(tag) { return new Element(tag); },
    getElementById: function(id) {
      var find = function(e) {
        if (e.id === id) return e;
        for (var i = 0; i < (e.childNodes || []).length; ++i) {
          var hit = find(e.childNodes[i]);
          if (hit) return hit;
        }
        return null;
      };
      return find(body);
    },
    querySelector: function(selector) {
      return selector[0] === '#' ? document.getElementById(selector.slice(1)) : null;
    },
    addEventListener: function() {},
    removeEventListener: function() {},
  };
  globalThis.window = globalThis;
  globalThis.matchMedia = function() { return {matches: false}; };
  globalThis.addEventListener = function() {};

  process.on('exit', function() {
    if (root.dataset.ready !== '1') return;
    var forms = body.childNodes;
    process.stdout.write(forms.map(function(e) { return '  ' + markup(e, '  '); }).join('\n') + '\n');
    process.stdout.write('@style\n' + forms.reduce(function(out, e) { return styles(e, out); }, [])
                                      .join('\n') + '\n');
  });
})();
