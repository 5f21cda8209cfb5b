"""One interface to the three browser engines that the web tests and
benchmarks drive, each from Debian:
  chromium  Chromium through chromedriver (selenium), with the DevTools
            protocol beside it (execute_cdp_cmd);
  webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (selenium), on
            a private Xvfb, since it has no headless mode;
  firefox   Firefox ESR through the WebDriver BiDi that it speaks itself,
            with a small client on python3-websocket.
Each gives: open a URL and wait for the program's form, evaluate a script,
press keys and click as a person does (WebDriver actions), take a
screenshot, quit. Keys and pointer actions are the W3C action lists that
all three take alike.

Also here: the static server (scripts/serve-web, as other hosts too), the
page-side watch of the die boxes, and the face series to match it against."""

import atexit
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE_WEB = os.path.join(HERE, "..", "..", "..", "scripts", "serve-web")
from desktop import Failure, check, start_xvfb, wait_for  # noqa: E402,F401

ENGINES = ("chromium", "webkit", "firefox")

# The W3C WebDriver code points of the keys the tests press.
KEY = {"Enter": "\ue007", "Tab": "\ue004", "Shift": "\ue008", "Control": "\ue009",
       "Alt": "\ue00a", "Escape": "\ue00c", "Space": " ", "Home": "\ue011",
       "End": "\ue010", "Backspace": "\ue003", "Meta": "\ue03d"}
MODIFIERS = ("Shift", "Control", "Alt")


def chord(*keys):
    """One key action list: the keys pressed in order, released in reverse
    (a modifier first, then the key): chord("Alt", "s") is Alt+S."""
    codes = [KEY.get(k, k) for k in keys]
    return ([{"type": "keyDown", "value": c} for c in codes] +
            [{"type": "keyUp", "value": c} for c in reversed(codes)])


def typing(text):
    actions = []
    for character in text:
        actions += chord(character)
    return actions


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


_cleanups = []


def _run_cleanups():
    while _cleanups:
        try:
            _cleanups.pop()()
        except Exception:  # one failed stop must not keep the others running
            pass


atexit.register(_run_cleanups)
for _signal in (signal.SIGTERM, signal.SIGHUP):
    signal.signal(_signal, lambda number, frame: sys.exit(128 + number))


def on_exit(function):
    """function runs when the test ends, however it ends; the last
    registered runs first."""
    _cleanups.append(function)
    return function


def stop_process(process, seconds=5):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except (ProcessLookupError, PermissionError):
            process.terminate()
        try:
            process.wait(seconds)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()


def temp_dir(prefix):
    path = tempfile.mkdtemp(prefix=prefix)
    on_exit(lambda: shutil.rmtree(path, ignore_errors=True))
    return path


class Server:
    """scripts/serve-web on 127.0.0.1 serving folder; port 0 for a free one.
    log names a file that gets every request's path; host is the server's
    options for a host of another kind (--plain, --status 503, ...); quiet
    keeps its report of missing files (a page's favicon) to itself."""

    def __init__(self, folder, port=0, command=None, log=None, host=(), quiet=False):
        argv = [command or SERVE_WEB, folder, "--port", str(port)]
        argv += (["--log", log] if log else []) + list(host)
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL if quiet else None,
                                        start_new_session=True, text=True)
        on_exit(self.stop)
        line = self.process.stdout.readline().strip()
        check(line.startswith("http://127.0.0.1:"),
              f"{argv[0]} did not print its address (it said {line!r})")
        self.url = line if line.endswith("/") else line + "/"
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))

    def stop(self):
        stop_process(self.process)


class Browser:
    """What every engine offers the tests. evaluate(body) runs body, a
    function body that returns a JSON value, in the page and gives it back."""

    name = None
    shots = None
    _async = 0  # a folder for screenshots, if any

    def open(self, url, ready=True, seconds=30):
        self.navigate(url)
        if ready:
            self.wait_ready(seconds)

    def wait_ready(self, seconds=30):
        wait_for(lambda: self.evaluate("return document.documentElement.dataset.ready === '1';"),
                 seconds, "the program's form (data-ready) in " + self.name)

    def keys(self, actions):
        self.perform([{"type": "key", "id": "keyboard", "actions": actions}])

    def press(self, *keys):
        self.keys(chord(*keys))

    def type(self, text):
        self.keys(typing(text))

    def state(self):
        """Texts, focus and selection, read at one moment."""
        return self.evaluate("""const box = id => { const e = document.getElementById(id);
              return {value: e.value, selection: [e.selectionStart, e.selectionEnd]}; };
            const active = document.activeElement;
            return {Die1: box('Die1'), Die2: box('Die2'), focus: active ? active.id : null,
                    focusTag: active ? active.tagName : null, title: document.title};""")

    def screenshot(self, name):
        """A picture of the page once it has drawn its last change."""
        if self.shots:
            try:
                self.evaluate_async("await new Promise(r => requestAnimationFrame(() =>"
                                    " requestAnimationFrame(r))); return true;", seconds=3)
            except Failure:
                pass
            os.makedirs(self.shots, exist_ok=True)
            path = os.path.join(self.shots, f"{self.name}-{name}.png")
            with open(path, "wb") as f:
                f.write(self.png())
            return path

    def evaluate_async(self, body, seconds=20):
        """Runs body as an async function's and gives back what it returns."""
        Browser._async += 1
        slot = f"__diceAsync{Browser._async}"
        self.evaluate(f"""window.{slot} = null;
            (async () => {{ {body}\n}})().then(
              v => window.{slot} = {{value: JSON.stringify(v === undefined ? null : v)}},
              e => window.{slot} = {{error: String(e)}});
            return true;""")
        done = wait_for(lambda: self.evaluate(f"return window.{slot};"), seconds,
                        "a script in the page")
        check("error" not in done, f"a script in the page failed: {done.get('error')}")
        return json.loads(done["value"])

    def center_of(self, selector):
        rect = self.evaluate(f"""const r = document.querySelector({json.dumps(selector)})
            .getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""")
        return int(rect[0]), int(rect[1])

    def point_in(self, element_id, x, y):
        """Where the point (x, y) of an element's own box is in the viewport."""
        rect = self.evaluate(f"""const r = document.getElementById({json.dumps(element_id)})
            .getBoundingClientRect(); return [r.left, r.top];""")
        return int(rect[0] + x), int(rect[1] + y)

    def center(self, element_id):
        return self.center_of("#" + element_id)

    def click_at(self, x, y, pointer="mouse"):
        self.perform([{"type": "pointer", "id": pointer, "parameters": {"pointerType": pointer},
                       "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                                   {"type": "pointerDown", "button": 0},
                                   {"type": "pointerUp", "button": 0}]}])

    def click(self, element_id, pointer="mouse"):
        self.click_at(*self.center(element_id), pointer=pointer)

    def current_url(self):
        return self.evaluate("return location.href;")

    def install_watch(self):
        self.evaluate(WATCH)

    def watched(self):
        return self.evaluate("return window.__diceWatch ? window.__diceWatch.report() : null;")

    def pairs(self):
        report = self.watched()
        check(report is not None, "the page's watch is gone: the page was loaded again")
        return report["pairs"]

    def wait_pairs(self, count, seconds=15):
        return wait_for(lambda: (lambda p: p if len(p) >= count else None)(self.pairs()),
                        seconds, f"{count} pairs in the boxes")

    def wait_still(self, quiet_ms=800, seconds=20):
        """The pairs once none has come for quiet_ms (by the page's clock),
        counted from now or from the last pair, whichever is later."""
        since = self.evaluate("return performance.now();")

        def settled():
            report = self.watched()
            pairs = report["pairs"]
            last = max(pairs[-1]["t"] if pairs else since, since)
            return pairs if report["now"] - last >= quiet_ms else None
        return wait_for(settled, seconds, f"the boxes to stand still for {quiet_ms} ms")


# Installed in the page by a test: records, by the page's own clock, every
# change of the boxes' pair as the program makes it. The boxes' value
# setters are wrapped on the two elements, and a microtask after the first
# write of a task records the pair that the task leaves: one entry per tick
# that changes the pair, none missed however late the tick runs. A poll
# beside it catches a change made some other way. Keys (at the window,
# before anyone else) and typed input are recorded with their times too.
WATCH = r"""
if (window.__diceWatch) return true;
const ids = ['Die1', 'Die2'];
const boxes = ids.map(id => document.getElementById(id));
const proto = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
const read = () => boxes.map(b => proto.get.call(b));
const w = {pairs: [], keys: [], inputs: [], writes: 0, equalWrites: 0, unseen: 0,
           since: performance.now()};
let last = read(), pending = false;
const snapshot = (seenBy) => {
  pending = false;
  const now = read();
  if (now[0] === last[0] && now[1] === last[1]) return;
  last = now;
  const active = document.activeElement;
  w.pairs.push({t: performance.now(), a: now[0], b: now[1], by: seenBy,
                sel: boxes.map(b => [b.selectionStart, b.selectionEnd]),
                focus: active ? active.id : null});
};
boxes.forEach(box => Object.defineProperty(box, 'value', {
  configurable: true,
  get() { return proto.get.call(this); },
  set(text) {
    w.writes++;
    if (String(text) === proto.get.call(this)) w.equalWrites++;
    proto.set.call(this, text);
    if (!pending) { pending = true; queueMicrotask(() => snapshot('write')); }
  },
}));
const poll = () => { if (!pending) { const n = read();
  if (n[0] !== last[0] || n[1] !== last[1]) { w.unseen++; snapshot('poll'); } } };
// (left out where a benchmark counts the page's own timers)
if (!window.__diceWatchNoPoll) w.poller = setInterval(poll, 5);
boxes.forEach(box => box.addEventListener('input', () => {
  w.inputs.push({t: performance.now(), id: box.id, value: proto.get.call(box)});
  last = read();  // what a person types is not a tick's pair
}, true));
window.addEventListener('keydown', e => w.keys.push({t: performance.now(), key: e.key,
  alt: e.altKey, shift: e.shiftKey, ctrl: e.ctrlKey}), true);
// After every handler of the page: whether it took the key from the browser.
window.addEventListener('keydown', e => { const k = w.keys[w.keys.length - 1];
  if (k && k.key === e.key) k.taken = e.defaultPrevented; });
w.report = () => ({pairs: w.pairs, keys: w.keys, inputs: w.inputs, writes: w.writes,
  equalWrites: w.equalWrites, unseen: w.unseen, since: w.since, now: performance.now()});
window.__diceWatch = w;
return true;
"""


class Chromium(Browser):
    name = "chromium"

    def __init__(self, window=(1024, 768), logs=False, arguments=()):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = temp_dir("dice-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", f"--user-data-dir={self.profile}",
                         f"--window-size={window[0]},{window[1]}",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--no-first-run", "--disable-quic",
                         "--disable-gpu", "--disable-dev-shm-usage", *arguments):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # its sandbox will not start as root
        if logs:
            options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        service = Service(executable_path="/usr/bin/chromedriver", port=free_port())
        self.driver = webdriver.Chrome(service=service, options=options)
        on_exit(self.quit)
        self.driver.set_script_timeout(30)

    def navigate(self, url):
        self.driver.get(url)

    def evaluate(self, body):
        text = self.driver.execute_script(
            "return JSON.stringify((function(){" + body + "\n})());")
        return None if text is None else json.loads(text)

    def perform(self, actions):
        from selenium.webdriver.remote.command import Command
        self.driver.execute(Command.W3C_ACTIONS, {"actions": actions})
        self.driver.execute(Command.W3C_CLEAR_ACTIONS)

    def cdp(self, method, params=None):
        return self.driver.execute_cdp_cmd(method, params or {})

    def add_start_script(self, source):
        """source runs in every page loaded from now on, before its own scripts."""
        self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def png_of(self, x, y, width, height):
        """A picture of that part of the viewport, in CSS px."""
        return base64.b64decode(self.cdp("Page.captureScreenshot", {"clip": {
            "x": x, "y": y, "width": width, "height": height, "scale": 1}})["data"])

    def set_viewport(self, width, height, ratio=1):
        """The layout viewport in CSS px, at ratio device px to one: a page
        zoomed to 200 % in an 800 x 600 window is 400 x 300 at 2."""
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})

    def png(self):
        return self.driver.get_screenshot_as_png()

    def log(self, kind):
        return self.driver.get_log(kind)

    def quit(self):
        if self.driver:
            driver, self.driver = self.driver, None
            try:
                driver.quit()
            except Exception:
                pass


class WebKit(Browser):
    """MiniBrowser in automation mode on an Xvfb of its own."""
    name = "webkit"

    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options
        self.xvfb_log = tempfile.TemporaryFile()
        server, display = start_xvfb(log=self.xvfb_log)
        on_exit(lambda: (server.terminate(), server.wait()))
        os.environ["DISPLAY"] = display
        # Its own cache, data and bus-less settings: nothing shared with
        # another run on this machine.
        home = temp_dir("dice-webkit-")
        for variable, sub in (("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data"),
                              ("XDG_CONFIG_HOME", "config")):
            os.environ[variable] = os.path.join(home, sub)
        if os.geteuid() == 0:
            # bubblewrap's sandbox cannot be set up for root here
            os.environ["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        options = Options()
        options.binary_location = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
        options.add_argument("--automation")
        self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver",
                                          port=free_port(), options=options)
        on_exit(self.quit)

    def set_viewport(self, width, height, ratio=1):
        # (no zoom of its own to drive: the same viewport in CSS px)
        inner = self.evaluate("return [innerWidth, innerHeight];")
        outer = self.driver.get_window_size()
        self.driver.set_window_size(width + outer["width"] - inner[0],
                                    height + outer["height"] - inner[1])

    navigate = Chromium.navigate
    evaluate = Chromium.evaluate
    perform = Chromium.perform
    png = Chromium.png
    quit = Chromium.quit


class Firefox(Browser):
    """Firefox ESR, headless, through its own WebDriver BiDi endpoint."""
    name = "firefox"

    PREFS = {
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "browser.startup.page": 0,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.disabledForTesting": True,
        "network.captive-portal-service.enabled": False,
        "network.connectivity-service.enabled": False,
        "browser.safebrowsing.update.enabled": False,
        "extensions.update.enabled": False,
        "browser.newtabpage.enabled": False,
        "remote.prefs.recommended": True,
    }

    def __init__(self, window=(1024, 768), prefs=None):
        import websocket
        self.profile = temp_dir("dice-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as written:
            for key, value in {**self.PREFS, **(prefs or {})}.items():
                written.write(f"user_pref({json.dumps(key)}, {json.dumps(value)});\n")
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port", "0", "--width", str(window[0]), "--height", str(window[1]),
             "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
            start_new_session=True, text=True,
            env=dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1", MOZ_HEADLESS="1"))
        on_exit(lambda: stop_process(self.process))
        address, said, end = None, [], time.monotonic() + 60
        while address is None:
            line = self.process.stderr.readline()
            if not line:
                raise Failure("Firefox ended before it listened: " + "".join(said[-10:]))
            said.append(line)
            if "WebDriver BiDi listening on " in line:
                address = line.split("listening on ", 1)[1].strip()
            check(time.monotonic() < end, "Firefox did not open its BiDi endpoint in 60 s")
        # Its later messages must not fill the pipe and stall it.
        threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()
        self.socket = websocket.create_connection(address + "/session", suppress_origin=True,
                                                  timeout=60)
        on_exit(self.quit)
        self.next_id, self.events = 0, []
        self.command("session.new", {"capabilities": {}})
        first = self.command("browsingContext.getTree", {})["contexts"][0]["context"]
        # The window that Firefox opens at start never has the focus when
        # headless; one opened over BiDi does, as a person's window would.
        self.context = self.command("browsingContext.create",
                                    {"type": "window", "background": False})["context"]
        self.command("browsingContext.close", {"context": first})
        self.command("browsingContext.activate", {"context": self.context})
        self.command("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": window[0], "height": window[1]}})

    def command(self, method, params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if message.get("type") == "error" or "error" in message:
                    raise Failure(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]
            if message.get("type") == "event" or "method" in message:
                self.events.append(message)

    def add_start_script(self, source):
        self.command("script.addPreloadScript",
                     {"functionDeclaration": "() => {\n" + source + "\n}"})

    def png_of(self, x, y, width, height):
        data = self.command("browsingContext.captureScreenshot", {
            "context": self.context,
            "clip": {"type": "box", "x": x, "y": y, "width": width, "height": height}})
        return base64.b64decode(data["data"])

    def set_viewport(self, width, height, ratio=1):
        self.command("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": width, "height": height},
            "devicePixelRatio": ratio})

    def navigate(self, url):
        self.command("browsingContext.navigate",
                     {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, body):
        result = self.command("script.evaluate", {
            "expression": "JSON.stringify((function(){" + body + "\n})())",
            "target": {"context": self.context}, "awaitPromise": False})
        if result.get("type") == "exception":
            details = result["exceptionDetails"]
            raise Failure("script failed in Firefox: " + details.get("text", str(details)))
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def perform(self, actions):
        self.command("input.performActions", {"context": self.context, "actions": actions})
        self.command("input.releaseActions", {"context": self.context})

    def png(self):
        data = self.command("browsingContext.captureScreenshot", {"context": self.context})
        return base64.b64decode(data["data"])

    def quit(self):
        if getattr(self, "socket", None):
            sock, self.socket = self.socket, None
            try:
                sock.settimeout(5)
                self.next_id += 1
                sock.send(json.dumps({"id": self.next_id, "method": "session.end", "params": {}}))
            except Exception:
                pass
            sock.close()
        stop_process(self.process)


def start(engine, **options):
    return {"chromium": Chromium, "webkit": WebKit, "firefox": Firefox}[engine](**options)
