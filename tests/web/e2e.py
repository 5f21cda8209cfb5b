#!/usr/bin/python3
"""The program in real browsers, a group of cases (or one case) in one
engine per run:
    tests/web/e2e.py --site DIR --timer-fails-site DIR [--serve SCRIPT] [--shots DIR] ENGINE.GROUP
    tests/web/e2e.py ... ENGINE.CASE
    tests/web/e2e.py --list

Each run serves the site on 127.0.0.1 at a free port, starts the engine
with a profile of its own (Chromium and Firefox headless, WebKit on a
private Xvfb), loads the page anew for each case, and acts as a person
does: WebDriver key and pointer actions. A group reports every case, passed
or failed, and fails if any did. What the boxes show is recorded inside the page by a watch that
sees every change the program makes, with the page's own clock."""

import argparse
import json
import os
import shutil
import statistics
import sys
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness", "python"))
import browsers  # noqa: E402
from browsers import ENGINES, Failure, Server, check, wait_for  # noqa: E402
from deal import FIRST_ROLL, dealt_pairs, shown  # noqa: E402
# Inside the form: the form description's places and sizes, in CSS pixels.
LAYOUT = {"Die1": (64, 16, 121, 21), "Die2": (64, 48, 121, 21), "bStart": (16, 104, 75, 25)}
LABELS = {"Label1": (16, 24, "Dice#1", "Die1"), "Label2": (16, 56, "Dice#2", "Die2")}
# What the watch must see for nothing to have happened: long enough for
# several ticks, had a roll started.
QUIET_MS = 700
ALL = ENGINES
CHROMIUM = ("chromium",)

# name: (function, engines, group). The cases of a group run one after
# another in one browser, each on a new load of the page; a case of no
# group runs in a browser of its own (set up for it, or left changed by it).
cases = {}
group = None


def case(engines=ALL):
    def register(function):
        cases[function.__name__] = (function, engines, group)
        return function
    return register


def pairs_of(records):
    return [(int(r["a"]), int(r["b"])) if r["a"].isdigit() and r["b"].isdigit()
            else (r["a"], r["b"]) for r in records]


def rolled(browser, expected=FIRST_ROLL[:3], seconds=10):
    """A roll has started: its first pairs are the expected ones."""
    got = pairs_of(browser.wait_pairs(len(expected), seconds))
    check(got[:len(expected)] == expected,
          f"the roll began {got[:len(expected)]}, not {expected}")


def nothing_happens(browser, before):
    """No pair came, the page was not loaded again, focus and texts stayed."""
    time.sleep(QUIET_MS / 1000)
    pairs = browser.pairs()  # fails if the page was loaded again (a form submitted)
    check(not pairs, f"a roll started: {pairs_of(pairs)}")
    after = browser.state()
    check(after == before, f"the page changed: {before} -> {after}")


def focus_by_tabs(browser, target):
    for _ in range(("Die1", "Die2", "bStart").index(target)):
        browser.press("Tab")
    check(browser.state()["focus"] == target, f"Tab did not reach {target}")


# At load -----------------------------------------------------------------

group = "Form"

@case()
def AtLoadTheFocusIsInDie1WithItsTextSelected(browser, site):
    state = browser.state()
    browser.screenshot("launch")
    check(state["title"] == "Form1", f"the tab's title is {state['title']!r}")
    check(state["Die1"]["value"] == "Die1" and state["Die2"]["value"] == "Die2",
          f"the boxes read {state['Die1']['value']!r}, {state['Die2']['value']!r}")
    check(state["focus"] == "Die1", f"the focus is on {state['focus']!r}")
    check(state["Die1"]["selection"] == [0, 4],
          f"Die1's selection is {state['Die1']['selection']}, not all of it")


@case()
def TheControlsStandAtTheirPlacesWithTheirLabels(browser, site):
    layout = browser.evaluate("""const form = document.getElementById('Form1').getBoundingClientRect();
        const place = id => { const r = document.getElementById(id).getBoundingClientRect();
          return [r.left - form.left, r.top - form.top, r.width, r.height]; };
        const label = id => { const e = document.getElementById(id);
          return {place: place(id), text: e.textContent.trim(), for: e.htmlFor, tag: e.tagName}; };
        return {Die1: place('Die1'), Die2: place('Die2'), bStart: place('bStart'),
                start: document.getElementById('bStart').textContent.trim(),
                Label1: label('Label1'), Label2: label('Label2')};""")
    for name, want in LAYOUT.items():
        got = layout[name]
        check(all(abs(g - w) <= 0.5 for g, w in zip(got, want)), f"{name} is at {got}, not {want}")
    for name, (left, top, text, box) in LABELS.items():
        got = layout[name]
        check(got["tag"] == "LABEL" and got["for"] == box, f"{name} is no label for {box}: {got}")
        check(got["text"] == text, f"{name} reads {got['text']!r}")
        check(abs(got["place"][0] - left) <= 0.5 and abs(got["place"][1] - top) <= 0.5,
              f"{name} is at {got['place'][:2]}, not {[left, top]}")
    check(layout["start"] == "Start", f"Start reads {layout['start']!r}")


# Tab order -----------------------------------------------------------------

TAB_ROWS = {
    "TabGoesRoundDie1Die2Start": (("Tab",), ["Die2", "bStart", "Die1", "Die2"]),
    "ShiftTabGoesRoundTheOtherWay": (("Shift", "Tab"), ["bStart", "Die2", "Die1", "bStart"]),
}


def tab_row(keys, order):
    def run(browser, site):
        for want in order:
            browser.press(*keys)
            state = browser.state()
            check(state["focus"] == want, f"{'+'.join(keys)} went to {state['focus']!r}, "
                                          f"not {want!r}")
            if want != "bStart":  # a box entered from the keyboard has its text selected
                check(state[want]["selection"] == [0, len(state[want]["value"])],
                      f"{want} was entered with {state[want]['selection']} selected")
    return run


for _name, (_keys, _order) in TAB_ROWS.items():
    cases[_name] = (tab_row(_keys, _order), ALL, group)


# Keys that roll and keys that do nothing ------------------------------------

group = "KeysThatRoll"

# (where the focus is, what is pressed: a chord, or text typed)
ROLL_ROWS = {
    "EnterInDie1Rolls": ("Die1", ("Enter",)),
    "EnterInDie2Rolls": ("Die2", ("Enter",)),
    "EnterOnStartRolls": ("bStart", ("Enter",)),
    "AltSInDie1Rolls": ("Die1", ("Alt", "s")),
    "AltShiftSInDie2Rolls": ("Die2", ("Alt", "Shift", "S")),
    "AltSOnStartRolls": ("bStart", ("Alt", "s")),
    "SOnStartRolls": ("bStart", ("s",)),
    "ShiftSOnStartRolls": ("bStart", ("Shift", "S")),
    "SpaceOnStartRolls": ("bStart", ("Space",)),
}
NOTHING_ROWS = {
    "ShiftEnterInDie1DoesNothing": ("Die1", ("Shift", "Enter")),
    "ShiftEnterInDie2DoesNothing": ("Die2", ("Shift", "Enter")),
    "CtrlEnterInDie1DoesNothing": ("Die1", ("Control", "Enter")),
    "CtrlEnterOnStartDoesNothing": ("bStart", ("Control", "Enter")),
    "AltEnterInDie2DoesNothing": ("Die2", ("Alt", "Enter")),
    "EscapeInDie1DoesNothing": ("Die1", ("Escape",)),
    "EscapeOnStartDoesNothing": ("bStart", ("Escape",)),
}


def roll_row(where, keys):
    def run(browser, site):
        focus_by_tabs(browser, where)
        browser.press(*keys)
        rolled(browser)
    return run


def nothing_row(where, keys):
    def run(browser, site):
        focus_by_tabs(browser, where)
        before = browser.state()
        pressed = len(browser.watched()["keys"])
        browser.press(*keys)
        nothing_happens(browser, before)
        # and the key is left to the browser, but for Enter on Start, where
        # the browser's own would click the button
        if not (where == "bStart" and "Enter" in keys):
            taken = [k for k in browser.watched()["keys"][pressed:] if k.get("taken")]
            check(not taken, f"the page took {'+'.join(keys)} from the browser: {taken}")
        browser.press("Enter")  # and the page still rolls
        rolled(browser)
    return run


for _name, (_where, _keys) in ROLL_ROWS.items():
    cases[_name] = (roll_row(_where, _keys), ALL, "KeysThatRoll")
for _name, (_where, _keys) in NOTHING_ROWS.items():
    cases[_name] = (nothing_row(_where, _keys), ALL, "KeysThatDoNotRoll")


@case()
def ClickOnStartRolls(browser, site):
    browser.click("bStart")
    rolled(browser)


@case()
def AClickOnTheFormsBackgroundLeavesTheFocusWhereItWas(browser, site):
    focus_by_tabs(browser, "Die2")
    before = browser.state()
    x, y = browser.point_in("Form1", 300, 200)  # no control there
    browser.click_at(x, y)
    time.sleep(0.2)
    after = browser.state()
    check(after == before, f"a click on the form's background changed {before} to {after}")


@case()
def AClickOnALabelPutsTheFocusInItsBox(browser, site):
    browser.click("Label2")
    state = browser.state()
    check(state["focus"] == "Die2", f"a click on Dice#2 put the focus on {state['focus']!r}")
    check(state["Die2"]["selection"] == [0, 4], f"Die2 has {state['Die2']['selection']} selected")


@case()
def AfterAClickBesideTheFormEnterStillRolls(browser, site):
    x, y = browser.point_in("Form1", 600, 450)  # beside the form, on the page
    browser.click_at(x, y)
    state = browser.state()
    check(state["focusTag"] in ("BODY", "HTML", None),
          f"a click beside the form put the focus on {state['focus']!r}")
    browser.press("Enter")
    rolled(browser)


TEXT_ROWS = {"SInDie1IsText": "Die1", "SInDie2IsText": "Die2"}


def text_row(box):
    def run(browser, site):
        focus_by_tabs(browser, box)
        browser.type("s")
        time.sleep(QUIET_MS / 1000)
        state = browser.state()
        check(state[box]["value"] == "s", f"S typed in {box} left {state[box]['value']!r}")
        check(state["focus"] == box, f"S typed in {box} moved the focus to {state['focus']!r}")
        check(not browser.pairs(), f"S typed in {box} rolled")
    return run


for _name, _box in TEXT_ROWS.items():
    cases[_name] = (text_row(_box), ALL, "KeysThatDoNotRoll")


# The roll ------------------------------------------------------------------

group = "Roll"

def intervals(records):
    return [b["t"] - a["t"] for a, b in zip(records, records[1:])]


@case()
def TheFirstRollShowsTheSeriesAtItsPaceAndEndsOn1And1(browser, site):
    browser.press("Enter")
    browser.wait_pairs(8)
    browser.screenshot("rolling")
    records = browser.wait_still(quiet_ms=1000)
    browser.screenshot("rolled")
    got = pairs_of(records)
    check(got == FIRST_ROLL, f"the first roll showed {got}")
    median = statistics.median(intervals(records))
    check(abs(median - 100) <= 10, f"the median interval was {median:.1f} ms, not 100 +- 10")
    report = browser.watched()
    check(report["equalWrites"] == 0,
          f"the program wrote a box's own text back {report['equalWrites']} time(s)")
    state = browser.state()
    check((state["Die1"]["value"], state["Die2"]["value"]) == ("1", "1"),
          f"the roll ended on {state['Die1']['value']}, {state['Die2']['value']}")


@case()
def TheSecondRollGoesOnWith4And1(browser, site):
    browser.press("Enter")
    browser.wait_pairs(21)
    first = browser.wait_still()
    browser.press("Enter")
    records = browser.wait_still()
    got = pairs_of(records[len(first):])
    want = [tuple(map(int, p)) for p in shown(dealt_pairs(42)[21:], start=(1, 1))]
    check(got[:1] == [(4, 1)], f"the second roll began {got[:1]}")
    check(got == want, f"the second roll showed {got}, not {want}")


@case()
def EveryLoadDealsTheSameSeries(browser, site):
    for _ in range(2):
        browser.press("Enter")
        browser.wait_pairs(5)
        browser.open(browser.url)
        browser.install_watch()
    browser.press("Enter")
    rolled(browser, FIRST_ROLL[:5])


@case()
def StartDuringARollLengthensIt(browser, site):
    browser.press("Enter")
    browser.wait_pairs(6)
    browser.press("Enter")
    records = browser.wait_still()
    report = browser.watched()
    enters = [k["t"] for k in report["keys"] if k["key"] == "Enter"]
    check(len(enters) == 2, f"the page saw {len(enters)} Enter key(s)")
    before = sum(1 for r in records if r["t"] < enters[1])
    want = [tuple(map(int, p)) for p in shown(dealt_pairs(before + 21))]
    got = pairs_of(records)
    check(got == want, f"with Start again after {before} pairs the roll showed {len(got)} "
                       f"pairs, {got}, not the {len(want)} of {want}")


@case()
def TextTypedDuringARollGivesWayAtTheNextTick(browser, site):
    browser.press("Enter")
    browser.wait_pairs(4)
    browser.type("x")
    records = browser.wait_still()
    report = browser.watched()
    typed = [i for i in report["inputs"] if i["id"] == "Die1"]
    check(typed and typed[0]["value"].endswith("x"), f"typing x in Die1 gave {typed}")
    after = [r for r in records if r["t"] > typed[0]["t"]]
    check(after and after[0]["a"].isdigit(), f"the next tick left Die1 as {after[:1]}")
    check(pairs_of(records) == FIRST_ROLL, f"with text typed the roll showed {pairs_of(records)}")


@case()
def TextTypedAfterARollStaysUntilTheNextStart(browser, site):
    browser.press("Enter")
    browser.wait_pairs(21)
    first = browser.wait_still()
    # The roll ended on 1 and 1, and the next begins with 4 and 1: a face
    # equal to what the program last wrote, not to what the box now holds.
    browser.press("Tab")
    browser.type("x")
    time.sleep(QUIET_MS / 1000)
    state = browser.state()
    check(state["Die2"]["value"] == "x", f"Die2 holds {state['Die2']['value']!r}, not x")
    check(len(browser.pairs()) == len(first), "the boxes changed after the roll had ended")
    browser.press("Enter")
    got = pairs_of(browser.wait_pairs(len(first) + 1))[len(first)]
    check(got == (4, 1), f"the next roll's first tick showed {got}, not (4, 1) over the x")


EQUAL_ROWS = {"AFaceEqualToDie1sTextLeavesItsCaretAndSelection": "Die1",
              "AFaceEqualToDie2sTextLeavesItsCaretAndSelection": "Die2"}


def equal_row(box):
    index = ("Die1", "Die2").index(box)

    def run(browser, site):
        # The first tick deals 1 and 1: type 1 and select it.
        focus_by_tabs(browser, box)
        browser.type("1")
        browser.press("Shift", "Home")
        state = browser.state()
        check(state[box]["selection"] == [0, 1], f"Shift+Home selected {state[box]['selection']}")
        browser.press("Enter")
        records = browser.wait_pairs(2)
        first = records[0]
        check((first["a"], first["b"]) == ("1", "1"), f"the first tick showed {first}")
        check(first["sel"][index] == [0, 1],
              f"writing 1 over 1 moved {box}'s selection to {first['sel'][index]}")
        check(browser.watched()["equalWrites"] == 0, f"the program wrote 1 over {box}'s 1")
    return run


for _name, _box in EQUAL_ROWS.items():
    cases[_name] = (equal_row(_box), ALL, group)


# The error box ---------------------------------------------------------------

group = None

ERROR_BOX = """const box = document.getElementById('ErrorBox');
    if (!box) return null;
    const part = sel => { const e = box.querySelector(sel); return e ? e.textContent.trim() : null; };
    let modal = null;
    try { modal = box.matches(':modal'); } catch (e) {}
    const ok = [...box.querySelectorAll('button')].map(b => b.textContent.trim());
    return {tag: box.tagName, open: box.open, modal: modal,
            title: part('.title') !== null ? part('.title') : part('h1'),
            message: part('.message'), buttons: ok,
            focus: document.activeElement ? document.activeElement.textContent.trim() : null};"""


@case()
def ATimerThatCannotStartShowsTheErrorBoxAndThePageGoesOn(browser, site):
    browser.open(browser.timer_fails_url)
    browser.install_watch()
    # OK clicked, Enter on OK, and Escape, as in a message box.
    for attempt, (start, close) in enumerate(((("click", "bStart"), "click"),
                                              (("press", "Enter"), "enter"),
                                              (("click", "bStart"), "escape"))):
        if start[0] == "click":
            browser.click(start[1])
        else:
            browser.press(start[1])
        box = wait_for(lambda: (lambda b: b if b and b["open"] else None)(
            browser.evaluate(ERROR_BOX)), 10, "the error box")
        if attempt == 0:
            browser.screenshot("error-box")
        check(box["tag"] == "DIALOG", f"the error box is a {box['tag']}")
        check(box["modal"] is not False, "the error box is not modal")
        check(box["title"] == "Dice", f"the error box is titled {box['title']!r}")
        check(box["message"] == "Not enough timers available.", f"it says {box['message']!r}")
        check(box["buttons"] == ["OK"], f"its buttons are {box['buttons']}")
        if close == "click":
            x, y = browser.center_of("#ErrorBox button")
            browser.click_at(x, y)
        else:
            check(box["focus"] == "OK", f"the focus in the error box is on {box['focus']!r}")
            browser.press("Enter" if close == "enter" else "Escape")
        wait_for(lambda: not browser.evaluate(ERROR_BOX)["open"], 10, "OK to close the error box")
        time.sleep(0.3)
        after = browser.state()
        check((after["Die1"]["value"], after["Die2"]["value"]) == ("Die1", "Die2"),
              f"the boxes read {after['Die1']['value']!r}, {after['Die2']['value']!r}")
        check(not browser.pairs(), "a roll started without a timer")


# Chromium only: the DevTools protocol --------------------------------------

def ax_nodes(browser):
    nodes = browser.cdp("Accessibility.getFullAXTree")["nodes"]
    found = []
    for node in nodes:
        if node.get("ignored"):
            continue
        properties = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
        found.append({"role": node.get("role", {}).get("value"),
                      "name": node.get("name", {}).get("value"), **properties})
    return found


@case(CHROMIUM)
def TheAccessibilityTreeNamesTheBoxesTheButtonAndTheForm(browser, site):
    nodes = ax_nodes(browser)

    def one(role, name):
        hits = [n for n in nodes if n["role"] == role and n["name"] == name]
        check(len(hits) == 1, f"{len(hits)} {role} named {name!r}; the tree has "
                              f"{[(n['role'], n['name']) for n in nodes if n['name']]}")
        return hits[0]

    one("textbox", "Dice#1")
    one("textbox", "Dice#2")
    start = one("button", "Start")
    check(start.get("keyshortcuts") == "Alt+S", f"Start's shortcut is {start.get('keyshortcuts')!r}")
    one("form", "Form1")
    check(one("textbox", "Dice#1").get("focused"), "Die1 is not the focused node")


@case(CHROMIUM)
def TheManifestNamesTheApplicationDice(browser, site):
    manifest = browser.cdp("Page.getAppManifest")
    check(manifest.get("data"), f"the page links no manifest (it is at {manifest.get('url')!r})")
    check(not manifest.get("errors"), f"the manifest has errors: {manifest.get('errors')}")
    data = json.loads(manifest["data"])
    check(data.get("name") == "Dice", f"the manifest's name is {data.get('name')!r}")
    check(data.get("short_name"), "the manifest has no short name")
    check(data.get("display") == "standalone", f"display is {data.get('display')!r}")
    sizes = {icon.get("sizes") for icon in data.get("icons", [])}
    check({"192x192", "512x512"} <= sizes, f"the manifest's icons are {sizes}")
    # Each picture is there, a PNG of its stated size, and so is the favicon.
    checked = browser.evaluate_async("""
        const link = document.querySelector('link[rel=manifest]');
        const manifest = await (await fetch(link.href)).json();
        const base = new URL(link.href, location.href);
        const size = src => new Promise(done => { const i = new Image();
          i.onload = () => done(i.naturalWidth + 'x' + i.naturalHeight);
          i.onerror = () => done('unloadable'); i.src = new URL(src, base).href; });
        const icons = [];
        for (const icon of manifest.icons) icons.push([icon.sizes, await size(icon.src)]);
        const fav = document.querySelector('link[rel~=icon]');
        return {icons, favicon: fav ? await size(fav.href) : null};""")
    for stated, real in checked["icons"]:
        check(stated == real, f"an icon said to be {stated} is {real}")
    check(checked["favicon"] not in (None, "unloadable"), f"the favicon is {checked['favicon']}")


def service_worker_ready(browser):
    """The service worker is active and controls the page (a first visit's
    page is controlled at once if the worker claims it, else after a load)."""
    try:  # the page may register it once it has loaded
        wait_for(lambda: browser.evaluate_async(
            "return !!(await navigator.serviceWorker.getRegistration());"), 15,
            "the page to register its service worker")
    except Failure:
        raise Failure("the page registers no service worker")
    browser.evaluate_async("await navigator.serviceWorker.ready; return true;", seconds=30)
    controlled = "return !!navigator.serviceWorker.controller;"
    try:
        wait_for(lambda: browser.evaluate(controlled), 5, "the service worker to claim the page")
    except Failure:
        browser.open(browser.current_url())
        wait_for(lambda: browser.evaluate(controlled), 20, "the service worker to control the page")


def go_offline(browser, server):
    browser.cdp("Network.enable")
    browser.cdp("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                      "downloadThroughput": -1,
                                                      "uploadThroughput": -1})
    server.stop()


@case(CHROMIUM)
def OfflineAReloadShowsTheFormAndRolls(browser, site):
    service_worker_ready(browser)
    go_offline(browser, browser.server)
    check(not browser.evaluate("return navigator.onLine;"), "the page still thinks it is online")
    browser.open(browser.url)
    browser.screenshot("offline")
    state = browser.state()
    check(state["Die1"]["value"] == "Die1" and state["focus"] == "Die1",
          f"offline the form came up as {state}")
    browser.install_watch()
    browser.press("Enter")
    rolled(browser)


@case(CHROMIUM)
def AfterARebuildTheNewFilesAreServed(browser, site):
    first = browser.work_copy("first")
    second = browser.work_copy("second")
    rebuild(second)
    server = Server(first, command=browser.serve)
    browser.open(server.url)
    service_worker_ready(browser)
    old_caches = browser.evaluate_async("return await caches.keys();")
    check(old_caches, "the service worker kept nothing")
    server.stop()
    server = Server(second, port=server.port, command=browser.serve)
    marker = "return !!document.querySelector('meta[name=dice-test-build]');"
    end = time.monotonic() + 40
    while True:
        browser.open(server.url)
        if browser.evaluate(marker):
            break
        check(time.monotonic() < end, "after the rebuild the page still came from the old files")
        time.sleep(1)
    caches = wait_for(lambda: (lambda k: k if not set(k) & set(old_caches) else None)(
        browser.evaluate_async("return await caches.keys();")), 20, "the old copy to go")
    check(len(caches) == 1, f"the page keeps {caches}")
    # And the new copy is what works offline.
    go_offline(browser, server)
    browser.open(server.url)
    check(browser.evaluate(marker), "offline the old files came back")


def rebuild(folder):
    """A changed build: the page's bytes change, and the service worker's
    cache name with them, as the build names it."""
    index = os.path.join(folder, "index.html")
    with open(index) as f:
        text = f.read()
    check("<head>" in text, "index.html has no <head>")
    with open(index, "w") as f:
        f.write(text.replace("<head>", '<head>\n<meta name="dice-test-build" content="2">', 1))
    rename_cache(folder)


@case(CHROMIUM)
def OnAPhoneTheFormFitsAndATapRolls(browser, site):
    state = browser.evaluate("""const d = document.documentElement;
        const r = document.getElementById('Form1').getBoundingClientRect();
        const box = document.getElementById('Die1').getBoundingClientRect();
        const a = document.activeElement;
        return {scroll: [d.scrollWidth, d.clientWidth, d.scrollHeight, d.clientHeight],
                inner: [innerWidth, innerHeight], form: [r.left, r.top, r.right, r.bottom],
                die1: [box.width, box.height], focus: a ? a.tagName : null,
                coarse: matchMedia('(pointer: coarse)').matches};""")
    browser.screenshot("phone")
    check(state["inner"] == [360, 640], f"the page is laid out {state['inner']} wide, not for "
                                        "the phone's 360 x 640")
    sw, cw, sh, ch = state["scroll"]
    check(sw <= cw and sh <= ch, f"the page scrolls: {sw}x{sh} in {cw}x{ch}")
    left, top, right, bottom = state["form"]
    check(left >= 0 and top >= 0 and right <= 360 and bottom <= 640,
          f"the form is at {state['form']}, not inside 360 x 640")
    ratio = state["die1"][0] / state["die1"][1]
    check(abs(ratio - 121 / 21) < 0.15, f"Die1 is {state['die1']}: its proportions changed")
    check(state["focus"] != "INPUT", "a text field has the focus at load on a touch screen")
    browser.install_watch()
    x, y = browser.center("bStart")
    for kind in ("touchStart", "touchEnd"):
        browser.cdp("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": x, "y": y}]})
    rolled(browser)
    check(browser.state()["focusTag"] != "INPUT", "the tap put the focus in a text field")


CSP_LISTENER = """window.__violations = [];
document.addEventListener('securitypolicyviolation', e => window.__violations.push(
  {directive: e.effectiveDirective, blocked: e.blockedURI, policy: e.originalPolicy,
   disposition: e.disposition}), true);"""


@case(CHROMIUM)
def ASessionLogsNothingAndAsksNoOtherOrigin(browser, site):
    browser.press("Enter")
    browser.wait_pairs(21)
    browser.wait_still()
    browser.press("Tab")
    browser.type("x")
    browser.press("Alt", "s")
    browser.click("bStart")
    browser.press("Shift", "Tab")
    browser.wait_still()
    browser.open(browser.url)
    browser.install_watch()
    browser.press("Enter")
    browser.wait_pairs(3)
    violations = browser.evaluate("return window.__violations;")
    check(violations == [], f"Content-Security-Policy violations: {violations}")
    messages = [e for e in browser.log("browser") if e["level"] in ("SEVERE", "WARNING")]
    check(not messages, f"the console said: {messages}")
    origin = browser.url.rstrip("/")
    asked = set()
    for entry in browser.log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            asked.add((message["params"]["request"]["url"], message["params"].get("documentURL", "")))
    check(asked, "the request log is empty")
    # What the page asked, not the browser's own pages (the new tab before
    # the first load).
    asked = {url for url, document in asked if not document.startswith(("chrome:", "about:"))}
    elsewhere = sorted(u for u in asked if not u.startswith(origin + "/"))
    check(not elsewhere, f"requests to other places: {elsewhere}")
    kept = browser.evaluate_async("""return {cookie: document.cookie, local: localStorage.length,
        session: sessionStorage.length,
        databases: indexedDB.databases ? (await indexedDB.databases()).length : 0};""")
    check(kept == {"cookie": "", "local": 0, "session": 0, "databases": 0},
          f"the page keeps something of its own: {kept}")
    check(not browser.driver.get_cookies(), "the page set a cookie")


@case(CHROMIUM)
def ThePolicyRefusesInlineScriptAndEval(browser, site):
    result = browser.evaluate_async("""
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true;';
        document.head.appendChild(s);
        let evaluated;
        try { evaluated = window.eval('1 + 1') === 2; } catch (e) { evaluated = false; }
        setTimeout('window.__stringRan = true;', 0);  // code from a string, as eval
        await new Promise(r => setTimeout(r, 200));
        return {inline: !!window.__inlineRan, string: !!window.__stringRan,
                violations: window.__violations};""")
    check(not result["inline"], "an inline script ran")
    check(not result["string"], "code given as a string to setTimeout ran")
    violations = result["violations"]
    check(violations and "script-src" in violations[0]["directive"],
          f"no violation was reported: {violations}")
    # The policy that the browser enforced, as it reports it: its own files
    # and WebAssembly only (eval that the test itself would run is the
    # DevTools protocol's, which no policy stops, so the policy is read).
    for violation in violations:
        policy = violation["policy"]
        check(violation["disposition"] == "enforce", f"the policy is only reported: {policy}")
        check("default-src 'self'" in policy and "'wasm-unsafe-eval'" in policy,
              f"the policy is {policy!r}")
        check("'unsafe-eval'" not in policy and "'unsafe-inline'" not in policy
              and "*" not in policy, f"the policy lets in more: {policy!r}")


# The page on the hosts and in the browsers that people have -----------------

group = None
# Options of the browser that a case needs, by engine.
BROWSER_OPTIONS = {}
# The cases here that load what they need themselves.
OWN_LOAD_HOSTS = []


def hosted(engines=ALL, options=None, own_load=True):
    def register(function):
        case(engines)(function)
        if options:
            BROWSER_OPTIONS[function.__name__] = options
        if own_load:
            OWN_LOAD_HOSTS.append(function.__name__)
        return function
    return register


TROUBLE = """const note = document.getElementById('Trouble');
    const r = note ? note.getBoundingClientRect() : null;
    const shown = !!r && r.width > 0 && r.height > 0 && r.bottom > 0 && r.top < innerHeight &&
        getComputedStyle(note).visibility === 'visible';
    return {shown, text: note ? note.textContent : null,
            ready: document.documentElement.dataset.ready || null,
            said: [...document.body.querySelectorAll('p:not([role=status]), [role=alert]')]
                .filter(e => e.getClientRects().length).map(e => e.textContent)};"""


def says_it_could_not_start(browser, reason, seconds=15):
    said = wait_for(lambda: (lambda s: s if s["shown"] else None)(browser.evaluate(TROUBLE)),
                    seconds, "the page to say that it could not start")
    check(not said["ready"], "the page says it could not start, yet its program runs")
    check(said["text"].startswith("Dice could not start") and reason in said["text"],
          f"the page says {said['text']!r}, not why ({reason!r})")


def says_nothing_of_trouble(browser):
    time.sleep(1)
    said = browser.evaluate(TROUBLE)
    check(said["ready"] and not said["said"], f"a page that started says {said['said']}")


@hosted(("chromium", "webkit"))
def OpenedAsAFileThePageSaysToUseAWebServer(browser, site):
    browser.open("file://" + os.path.join(site, "index.html"), ready=False)
    says_it_could_not_start(browser, "web server")


NO_WASM = {"chromium": {"arguments": ("--js-flags=--jitless",)},
           "firefox": {"prefs": {"javascript.options.wasm": False}}}


@hosted(("chromium", "firefox"), NO_WASM)
def WithoutWebAssemblyThePageSaysTheBrowserLacksIt(browser, site):
    check(browser.evaluate("return typeof WebAssembly;") == "undefined",
          "the browser still has WebAssembly")
    browser.open(browser.url, ready=False)
    says_it_could_not_start(browser, "WebAssembly")


@hosted()
def WithDiceWasmMissingThePageSaysAFileIsMissing(browser, site):
    browser.open(browser.url)
    says_nothing_of_trouble(browser)
    broken = browser.work_copy("no-wasm")
    os.remove(os.path.join(broken, "Dice.wasm"))
    server = Server(broken, command=browser.serve)
    browser.open(server.url, ready=False)
    says_it_could_not_start(browser, "Dice.wasm")


NO_SCRIPT = {"chromium": {"arguments": ("--blink-settings=scriptEnabled=false",)},
             "firefox": {"prefs": {"javascript.enabled": False}}}


@hosted(("chromium", "firefox"), NO_SCRIPT)
def WithoutJavaScriptThePageSaysSoAndDoesNotScroll(browser, site):
    browser.navigate(browser.url)
    time.sleep(1)
    # (WebDriver's own scripts still run where the page's do not)
    state = browser.evaluate("""const d = document.documentElement;
        const p = document.querySelector('.noscript');
        return {said: p ? p.textContent : null, ready: d.dataset.ready || null,
                scroll: [d.scrollWidth, d.clientWidth, d.scrollHeight, d.clientHeight]};""")
    check(not state["ready"], "the program ran with JavaScript off")
    check(state["said"] and "JavaScript" in state["said"], f"the page says {state['said']!r}")
    sw, cw, sh, ch = state["scroll"]
    check(sw <= cw and sh <= ch, f"the page scrolls: {sw}x{sh} in {cw}x{ch}")


# A page zoomed in an 800 x 600 window: its viewport in CSS px shrinks by
# the zoom, and each CSS px is that many of the screen's.
ZOOM_ROWS = {"AtZoom200TheTextIsTwiceItsSize": 2, "AtZoom300TheTextIsAtLeastTwiceItsSize": 3,
             "AtZoom500TheTextIsAtLeastTwiceItsSize": 5}
DRAWN_TEXT = """const sizes = {};
    for (const id of ['Label1', 'Label2', 'Die1', 'Die2', 'bStart']) {
      const e = document.getElementById(id);
      // the size that it is drawn at: its font through any transform
      const scale = e.getBoundingClientRect().width / e.offsetWidth;
      sizes[id] = parseFloat(getComputedStyle(e).fontSize) * scale;
    }
    const d = document.documentElement, start = document.getElementById('bStart')
        .getBoundingClientRect();
    return {sizes, inner: [innerWidth, innerHeight], reach: [d.scrollWidth, d.scrollHeight],
            start: [start.right + scrollX, start.bottom + scrollY]};"""


def zoom_row(zoom):
    def viewport(browser, width, height, ratio):
        browser.set_viewport(width, height, ratio)
        wait_for(lambda: abs(browser.evaluate("return innerWidth;") - width) <= 1, 5,
                 f"a viewport {width} CSS px wide")
        # the page's own answer to the resize comes in a later task
        time.sleep(0.3)
        browser.evaluate_async("await new Promise(r => requestAnimationFrame(() =>"
                               " requestAnimationFrame(r))); return true;")
        return wait_for(lambda: (lambda d: d if abs(d["inner"][0] - width) <= 1 else None)(
            browser.evaluate(DRAWN_TEXT)), 5, f"a viewport {width} CSS px wide")

    def run(browser, site):
        desktop = viewport(browser, 800, 600, 1)["sizes"]
        drawn = viewport(browser, 800 // zoom, 600 // zoom, zoom)
        for name, size in drawn["sizes"].items():
            check(size * zoom >= 2 * desktop[name] - 0.1,
                  f"at {zoom * 100} % {name}'s text is {size * zoom / desktop[name]:.2f} times "
                  f"its size, not at least 2")
        # and all of the form can still be reached
        check(drawn["reach"][0] >= drawn["start"][0] - 1 and drawn["reach"][1] >= drawn["start"][1] - 1,
              f"Start ends at {drawn['start']}, beyond the page's {drawn['reach']}")
    return run


for _name, _zoom in ZOOM_ROWS.items():
    # (WebKit's window is never narrower than its tool bar's 447 px)
    cases[_name] = (zoom_row(_zoom), ("chromium", "firefox"), "Zoom")


def dated(folder, when):
    """A folder's files dated as a zip dates them: its commit's day."""
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), (when, when))


def deployed(folder):
    """A new build: the page and the program both changed."""
    rebuild(folder)
    with open(os.path.join(folder, "Dice.js"), "a") as f:
        f.write("\nwindow.__diceBuild = 2;\n")


NEW_BUILD = """return {page: !!document.querySelector('meta[name=dice-test-build]'),
                  program: window.__diceBuild === 2};"""


# (WebKit's reload asks again for every file: it does not apply there)
@hosted(("chromium", "firefox"))
def OnAHostThatSaysNothingOfCachingTheFirstReloadShowsANewBuild(browser, site):
    first, second = browser.work_copy("first"), browser.work_copy("second")
    deployed(second)
    dated(first, 1577836800)  # 2020-01-01: heuristically fresh for months
    dated(second, 1609459200)  # the next build, a year later and still old
    server = Server(first, host=["--plain"])
    browser.open(server.url)
    service_worker_ready(browser)
    browser.open(server.url)  # a second visit, under the worker
    server.stop()
    server = Server(second, port=server.port, host=["--plain"])
    browser.evaluate("location.reload(); return true;")
    time.sleep(0.5)
    browser.wait_ready()
    shown_build = browser.evaluate(NEW_BUILD)
    check(shown_build == {"page": True, "program": True},
          f"the first reload after a deploy showed {shown_build} of the new build")


# The host's answer after a first visit, when it is not the page.
NOT_THE_APP_ROWS = {"WhenTheHostAnswers503TheKeptCopyServes": ["--status", "503"],
                    "WhenACaptivePortalAnswersWithItsOwnPageTheKeptCopyServes": ["--portal"]}


def not_the_app_row(host):
    def run(browser, site):
        server = Server(site)
        browser.open(server.url)
        service_worker_ready(browser)
        server.stop()
        server = Server(site, port=server.port, host=host)
        browser.open(server.url, ready=False)
        try:
            browser.wait_ready(15)
        except Failure:
            raise Failure(f"with the host answering {' '.join(host)} the page shows "
                          f"{browser.evaluate('return document.body.innerText;')!r}")
        browser.install_watch()
        browser.press("Enter")
        rolled(browser)
    return run


for _name, _host in NOT_THE_APP_ROWS.items():
    cases[_name] = (not_the_app_row(_host), ALL, None)
    OWN_LOAD_HOSTS.append(_name)


def page_requests(log):
    with open(log) as f:
        return [line.strip() for line in f if line.split("?")[0].strip() in ("/", "/index.html")]


# (WebKit takes nothing from its own cache for the worker: it asks again)
@hosted(("chromium", "firefox"))
def TheServerIsAskedForThePageOncePerLoad(browser, site):
    log = os.path.join(browsers.temp_dir("dice-log-"), "requests")
    server = Server(site, log=log)
    browser.open(server.url)
    wait_for(lambda: browser.evaluate("return !!navigator.serviceWorker.controller;"), 20,
             "the service worker to control the page")
    time.sleep(1)  # its install done
    asked = page_requests(log)
    check(len(asked) == 1, f"a first visit asked for the page {len(asked)} times: {asked}")
    for load in range(2):
        browser.open(server.url)
        time.sleep(0.5)
        now = page_requests(log)
        check(len(now) == len(asked) + 1,
              f"load {load + 2}, under the worker, asked for the page {len(now) - len(asked)} times")
        asked = now


MANIFEST_PARTS = """const link = document.querySelector('link[rel=manifest]');
    const manifest = await (await fetch(link.href)).json();
    const start = new URL(manifest.start_url, link.href).href;
    return {start, scope: new URL(manifest.scope, link.href).href, page: location.href};"""


@hosted(CHROMIUM)
def InstalledFromASubFolderTheAppIsThatFoldersOwn(browser, site):
    root = browsers.temp_dir("dice-host-")
    for folder in ("dice", "dice2"):
        shutil.copytree(site, os.path.join(root, "games", folder))
    server = Server(root)
    apps = {}
    for folder in ("dice", "dice2"):
        page = f"{server.url}games/{folder}/"
        browser.open(page)
        manifest = browser.cdp("Page.getAppManifest")
        check(not manifest.get("errors"), f"the manifest has errors: {manifest.get('errors')}")
        parts = browser.evaluate_async(MANIFEST_PARTS)
        check(parts["start"] == page, f"installed from {page} the app opens {parts['start']}")
        check(parts["scope"] == page, f"installed from {page} the app's scope is {parts['scope']}")
        app = browser.cdp("Page.getAppId")
        check(app.get("appId", "").startswith(page),
              f"the app from {page} is known as {app.get('appId')!r}")
        apps[folder] = app["appId"]
    check(apps["dice"] != apps["dice2"], f"two copies are one app, {apps['dice']}")


TRUSTED_TYPES_ROWS = {
    "UnderARequiredTrustedTypesPolicyTheWorkerRegisters":
        ("require-trusted-types-for 'script'", True),
    "WhenTheHostRefusesThePagesPolicyThePageGoesOnWithoutAWorker":
        ("require-trusted-types-for 'script'; trusted-types 'none'", False),
}
ERRORS_LISTENER = """window.__errors = [];
addEventListener('error', e => window.__errors.push(String(e.message)));
addEventListener('unhandledrejection', e => window.__errors.push(String(e.reason)));"""


def trusted_types_row(policy, registers):
    def run(browser, site):
        if browser.name != "webkit":  # (which runs no script before the page's)
            browser.add_start_script(ERRORS_LISTENER)
        server = Server(site, host=["--header", "Content-Security-Policy: " + policy])
        browser.open(server.url)
        check(browser.evaluate("return !!window.trustedTypes;"), "the browser has no Trusted Types")
        if registers:
            service_worker_ready(browser)
        else:
            time.sleep(2)
            check(not browser.evaluate_async(
                "return !!(await navigator.serviceWorker.getRegistration());"),
                "a worker registered against the host's policy")
        errors = browser.evaluate("return window.__errors || [];")
        check(errors == [], f"uncaught: {errors}")
        browser.install_watch()
        browser.press("Enter")
        rolled(browser)
    return run


for _name, (_policy, _registers) in TRUSTED_TYPES_ROWS.items():
    cases[_name] = (trusted_types_row(_policy, _registers),
                    ALL if _registers else ("chromium", "firefox"), None)
    OWN_LOAD_HOSTS.append(_name)


FRAMED = """const frame = document.createElement('iframe');
    frame.title = 'Dice';
    frame.src = './?framed';
    document.body.append(frame);
    await new Promise(r => setTimeout(r, 3000));
    // (a refused frame holds the browser's error page, which no page may read)
    try { return frame.contentDocument.documentElement.dataset.ready || null; }
    catch (e) { return null; }"""


@hosted()
def NoOtherPageMayFrameThePage(browser, site):
    server = Server(site, command=browser.serve)
    browser.open(server.url)
    headers = browser.evaluate_async("""const r = await fetch('./', {cache: 'no-store'});
        return {frame: r.headers.get('X-Frame-Options'),
                policy: r.headers.get('Content-Security-Policy'),
                referrer: r.headers.get('Referrer-Policy')};""")
    check(headers["frame"] == "DENY", f"X-Frame-Options is {headers['frame']!r}")
    check("frame-ancestors 'none'" in (headers["policy"] or ""),
          f"the policy is {headers['policy']!r}")
    check(headers["referrer"], "the page goes with no Referrer-Policy")
    # Not even a page of its own origin, such as itself.
    framed = browser.evaluate_async(FRAMED)
    check(framed != "1", "the page started inside another page's frame")


def shot_of(browser, selector):
    x, y, width, height = browser.evaluate(f"""const r = document.querySelector(
        {json.dumps(selector)}).getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];""")
    return browser.png_of(x - 2, y - 2, width + 4, height + 4)


def default_cue_shows(browser):
    """Start drawn as the default button differs from Start drawn as any."""
    as_default = shot_of(browser, "#bStart")
    browser.evaluate("document.getElementById('bStart').classList.remove('default'); return 1;")
    plain = shot_of(browser, "#bStart")
    browser.evaluate("document.getElementById('bStart').classList.add('default'); return 1;")
    return as_default != plain


FORCED = "return matchMedia('(forced-colors: active)').matches;"


@case(("chromium", "firefox"))
def InForcedColoursTheDefaultButtonStillStandsOut(browser, site):
    check(browser.state()["focus"] == "Die1", "Start has the focus, whose cue is not the default's")
    if browser.name == "chromium":
        check(default_cue_shows(browser), "even in the desktop's colours Start shows no default cue")
        browser.cdp("Emulation.setEmulatedMedia",
                    {"features": [{"name": "forced-colors", "value": "active"}]})
    check(browser.evaluate(FORCED), "the colours are not forced")
    check(default_cue_shows(browser), "with forced colours Start looks like any button")


# Firefox forces the system's colours when told always to use its own.
BROWSER_OPTIONS["InForcedColoursTheDefaultButtonStillStandsOut"] = {
    "firefox": {"prefs": {"browser.display.document_color_use": 2}}}


# On a phone: a finger, no hover, portrait and landscape.
PHONE_ROWS = {"OnAPhoneInPortraitTheFormIsMadeForFingers": (360, 640),
              "OnAPhoneInLandscapeTheFormIsMadeForFingers": (640, 360)}
PHONE_FORM = """const d = document.documentElement;
    const texts = {};
    for (const e of document.querySelectorAll('#Form1 label, #Form1 input, #Form1 button, #Form1 u'))
      texts[e.id || e.parentElement.id + ' ' + e.tagName] = parseFloat(getComputedStyle(e).fontSize)
          * e.getBoundingClientRect().width / (e.offsetWidth || e.getBoundingClientRect().width);
    const box = id => { const r = document.getElementById(id).getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom]; };
    const label = id => { const e = document.getElementById(id);
      return [e.textContent.trim(), e.htmlFor]; };
    return {texts, scroll: [d.scrollWidth, d.clientWidth], inner: [innerWidth, innerHeight],
            Die1: box('Die1'), Die2: box('Die2'), bStart: box('bStart'),
            labels: [label('Label1'), label('Label2')],
            start: document.getElementById('bStart').textContent.trim(),
            keys: document.getElementById('bStart').getAttribute('aria-keyshortcuts'),
            coarse: matchMedia('(hover: none) and (pointer: coarse)').matches};"""


# Firefox's own pointer: a finger (1), no fine pointer (2) or hover (4).
BROWSER_OPTIONS["Phone"] = {"firefox": {"prefs": {"ui.primaryPointerCapabilities": 1,
                                                  "ui.allPointerCapabilities": 1}}}


def tap(browser, element_id):
    tap_at(browser, *browser.center(element_id))


def tap_at(browser, x, y):
    if browser.name != "chromium":
        return browser.click_at(x, y, pointer="touch")
    for kind in ("touchStart", "touchEnd"):
        browser.cdp("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": x, "y": y}]})


def phone_row(width, height):
    def run(browser, site):
        on_a_phone(browser, width, height)
        browser.open(browser.url)
        browser.install_watch()
        check(browser.state()["focusTag"] != "INPUT", "a box has the focus at load on a phone")
        form = browser.evaluate(PHONE_FORM)
        browser.screenshot(f"phone-{width}x{height}")
        check(form["coarse"] and form["inner"] == [width, height],
              f"no phone: {form['inner']}, coarse {form['coarse']}")
        for name, size in form["texts"].items():
            least = 16 if name.startswith("Die") else 12
            check(size >= least - 0.1, f"{name}'s text is drawn at {size:.1f} px, under {least}")
        for name in ("Die1", "Die2", "bStart"):
            left, top, right, bottom = form[name]
            check(bottom - top >= 44, f"{name} is {bottom - top:.1f} px tall, under 44")
            check(left >= 0 and right <= width and top >= 0 and bottom <= height,
                  f"{name} is at {form[name]}, not on the {width} x {height} screen")
        check(form["scroll"][0] <= form["scroll"][1], f"the page scrolls sideways: {form['scroll']}")
        check(form["labels"] == [["Dice#1", "Die1"], ["Dice#2", "Die2"]] and
              form["start"] == "Start" and form["keys"] == "Alt+S",
              f"the controls changed: {form['labels']}, {form['start']!r}, {form['keys']!r}")
        tap(browser, "bStart")
        rolled(browser)
        check(browser.state()["focusTag"] != "INPUT", "the tap put the focus in a text field")
    return run


def on_a_phone(browser, width=360, height=640):
    if browser.name == "chromium":
        browser.cdp("Emulation.setDeviceMetricsOverride",
                    {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
        browser.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    else:
        browser.set_viewport(width, height, 2)


def OnAPhoneTheErrorBoxIsMadeForFingers(browser, site):
    on_a_phone(browser)
    browser.open(browser.timer_fails_url)
    tap(browser, "bStart")
    box = wait_for(lambda: browser.evaluate("""const box = document.getElementById('ErrorBox');
        if (!box || !box.open) return null;
        const r = box.getBoundingClientRect(), ok = box.querySelector('button');
        const size = e => parseFloat(getComputedStyle(e).fontSize);
        return {box: [r.left, r.right], ok: ok.getBoundingClientRect().height,
                texts: [size(box.querySelector('.message')), size(ok)]};"""), 10, "the error box")
    check(box["ok"] >= 44, f"OK is {box['ok']:.1f} px tall, under 44")
    check(min(box["texts"]) >= 12, f"the error box's text is {box['texts']} px")
    check(box["box"][0] >= 0 and box["box"][1] <= 360, f"the error box is at {box['box']}")
    tap_at(browser, *browser.center_of("#ErrorBox button"))
    wait_for(lambda: not browser.evaluate(
        "return document.getElementById('ErrorBox').open;"), 10, "a tap on OK to close it")


cases["OnAPhoneTheErrorBoxIsMadeForFingers"] = (OnAPhoneTheErrorBoxIsMadeForFingers,
                                               ("chromium", "firefox"), "Phone")
for _name, (_width, _height) in PHONE_ROWS.items():
    cases[_name] = (phone_row(_width, _height), ("chromium", "firefox"), "Phone")
    OWN_LOAD_HOSTS.append(_name)


# What a person puts in, beyond the keys of a US keyboard ----------------------

group = "Input"

# A key as a layout other than the US one, or an input method, gives it: the
# event the browser would send (WebDriver cannot switch the layout).
KEY_EVENT = """const [key, code, alt, keyCode] = arguments;
    const e = new KeyboardEvent('keydown', {key: key, code: code, altKey: alt,
                                            bubbles: true, cancelable: true});
    if (keyCode) Object.defineProperty(e, 'keyCode', {get: () => keyCode});
    const target = document.activeElement || document.body;
    target.dispatchEvent(e);
    return e.defaultPrevented;"""


def layout_key(browser, key, code, alt=False, key_code=0):
    args = json.dumps([key, code, alt, key_code])
    return browser.evaluate(f"return (function() {{ {KEY_EVENT} }}).apply(null, {args});")


# (where the focus is, key, code, Alt)
LAYOUT_ROLL_ROWS = {
    "SOnStartUnderARussianLayoutRolls": ("bStart", "ы", "KeyS", False),
    "SOnStartUnderAGreekLayoutRolls": ("bStart", "σ", "KeyS", False),
    "AltSUnderARussianLayoutInDie1Rolls": ("Die1", "ы", "KeyS", True),
    "OptionSTypingSharpSInDie2Rolls": ("Die2", "ß", "KeyS", True),
}
LAYOUT_NOTHING_ROWS = {
    # the Enter that ends an input method's composition
    "EnterEndingACompositionInDie1DoesNothing": ("Die1", "Enter", "Enter", False, 229),
    "ARussianLetterInDie1StartsNothing": ("Die1", "ы", "KeyS", False, 0),
    "AltOnAnotherKeyDoesNothing": ("Die1", "ы", "KeyD", True, 0),
}


def layout_roll_row(where, key, code, alt):
    def run(browser, site):
        focus_by_tabs(browser, where)
        check(layout_key(browser, key, code, alt), f"the page left {key} ({code}) to the browser")
        rolled(browser)
    return run


def layout_nothing_row(where, key, code, alt, key_code):
    def run(browser, site):
        focus_by_tabs(browser, where)
        before = browser.state()
        layout_key(browser, key, code, alt, key_code)
        nothing_happens(browser, before)
        browser.press("Enter")
        rolled(browser)
    return run


for _name, _row in LAYOUT_ROLL_ROWS.items():
    cases[_name] = (layout_roll_row(*_row), ALL, group)
for _name, _row in LAYOUT_NOTHING_ROWS.items():
    cases[_name] = (layout_nothing_row(*_row), ALL, group)
cases["MetaEnterInDie1DoesNothing"] = (nothing_row("Die1", ("Meta", "Enter")), ALL, group)

# (what fills Die1: a character and how many)
PASTE_ROWS = {
    "AMillionLettersInDie1GiveWayToTheRoll": ("x", 1_000_000),
    "FourHundredThousandCJKCharactersInDie1GiveWayToTheRoll": ("\u6f22", 400_000),
}


def paste_row(character, count):
    def run(browser, site):
        browser.evaluate(f"""const box = document.getElementById('Die1');
            box.value = {json.dumps(character)}.repeat({count});
            box.dispatchEvent(new Event('input', {{bubbles: true}}));
            return true;""")
        browser.press("Enter")
        rolled(browser)
        records = browser.wait_still()
        check(pairs_of(records)[-1] == FIRST_ROLL[-1], f"the roll ended on {records[-1]}")
        check(not browser.evaluate("return !!document.querySelector('dialog[open]');"),
              "a box opened over the roll")
    return run


for _name, _row in PASTE_ROWS.items():
    cases[_name] = (paste_row(*_row), ALL, group)


STOPPED = """const box = document.getElementById('Stopped');
    return box ? {open: box.open, text: box.textContent, modal: box.matches(':modal')} : null;"""


@case()
def AProgramThatStopsSaysThePageMustBeReloaded(browser, site):
    check(browser.evaluate(STOPPED) is None, "the page says it stopped before anything failed")
    # The runtime's own abort, as an allocation that cannot be met calls it.
    browser.evaluate("try { abort('test'); } catch (e) {} return true;")
    box = wait_for(lambda: browser.evaluate(STOPPED), 5, "the page to say that it stopped")
    check(box["open"] and box["modal"], f"the page's word is not shown: {box}")
    check("Reload" in box["text"], f"the page says {box['text']!r}")


# The pointer -----------------------------------------------------------------

group = "PointerAndText"

SELECTION = """const e = document.getElementById(arguments[0]);
    return [document.activeElement ? document.activeElement.id : null,
            e.selectionStart, e.selectionEnd];"""


@case()
def AClickInABoxPlacesTheCaretThere(browser, site):
    # Before the end of "Die2": a select-all would leave 0..4.
    x, y = browser.point_in("Die2", 20, 10)
    browser.click_at(x, y)
    time.sleep(0.3)
    focus, start, end = browser.evaluate(
        f"return (function() {{ {SELECTION} }}).apply(null, ['Die2']);")
    check(focus == "Die2", f"a click in Die2 put the focus on {focus!r}")
    check(start == end and 0 < start < 4, f"a click in Die2 selected {start}..{end}")


@case()
def ADoubleClickOnALabelPutsTheFocusInItsBox(browser, site):
    x, y = browser.center("Label2")
    click = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    browser.perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"}]
                      + click + click}])
    time.sleep(0.3)
    state = browser.state()
    check(state["focus"] == "Die2", f"a double-click on Dice#2 put the focus on "
                                    f"{state['focus'] or state['focusTag']!r}")
    browser.type("x")
    check(browser.state()["Die2"]["value"].endswith("x"), "a key typed then went nowhere")


# What is drawn ---------------------------------------------------------------

@case()
def TheFormIsItsClientArea449By298(browser, site):
    size = browser.evaluate("""const r = document.getElementById('Form1').getBoundingClientRect();
        return [r.width, r.height];""")
    check(size == [449, 298], f"the form is {size[0]}x{size[1]}, not 449x298")


@case()
def TheTextsAreDrawnAtTheirRealSize(browser, site):
    drawn = browser.evaluate("""const out = {};
        for (const id of ['Label1', 'Label2', 'Die1', 'Die2', 'bStart']) {
          const e = document.getElementById(id);
          const range = document.createRange();
          range.selectNodeContents(e);
          const r = range.getBoundingClientRect();
          out[id] = {size: getComputedStyle(e).fontSize, text: [r.width, r.height]};
        }
        return out;""")
    for name, got in drawn.items():
        check(got["size"] == "11px", f"{name}'s text is {got['size']}, not 11px")
        if not name.startswith("Die"):  # a box's text is no node of the page
            width, height = got["text"]
            check(width >= 15 and 9 <= height <= 20, f"{name}'s text is drawn {width}x{height}")


# A roll when nobody is looking -------------------------------------------------

group = None

@case(CHROMIUM)
def AHiddenTabEndsTheRollOnTimeAndShowsTheLastPair(browser, site):
    browser.evaluate("""window.__seen = [];
        document.addEventListener('visibilitychange', () =>
          window.__seen.push([performance.now(), document.visibilityState]));
        return true;""")
    page = browser.driver.current_window_handle
    browser.press("Enter")
    browser.wait_pairs(2)
    # Hidden behind another tab, its timers held back as a browser does to
    # a hidden tab (headless Chromium keeps them running: frozen here).
    browser.cdp("Page.setWebLifecycleState", {"state": "frozen"})
    browser.driver.switch_to.new_window("tab")
    time.sleep(6)
    browser.driver.close()
    browser.driver.switch_to.window(page)
    browser.cdp("Page.setWebLifecycleState", {"state": "active"})
    back = browser.evaluate("return performance.now();")
    seen = browser.evaluate("return window.__seen;")
    check(seen and seen[0][1] == "hidden", f"the tab was never hidden: {seen}")
    records = browser.wait_still()
    got = pairs_of(records)
    check(got[-1] == FIRST_ROLL[-1], f"the roll ended on {got[-1]}")
    # what came due while hidden is dealt at once, the last pair shown
    late = [r for r in records if r["t"] > back]
    check(len(late) <= 1, f"after 6 s hidden the roll went on: {pairs_of(late)}")
    # the faces dealt while hidden were the series' own
    it = iter(FIRST_ROLL)
    check(all(pair in it for pair in got), f"the roll showed {got}, not part of {FIRST_ROLL}")


# A roll a screen reader hears -----------------------------------------------------

STATUS = """const s = document.querySelector('#Form1 [role=status]');
    return s ? {text: s.textContent, changes: window.__told || 0,
                focus: document.activeElement ? document.activeElement.id : null} : null;"""
COUNT_TOLD = """const s = document.querySelector('#Form1 [role=status]');
    if (!s) return false;
    window.__told = 0;
    new MutationObserver(() => window.__told++).observe(s, {childList: true, subtree: true,
                                                            characterData: true});
    return true;"""


@case()
def AtTheEndOfARollAScreenReaderHearsThePairOnce(browser, site):
    check(browser.evaluate(COUNT_TOLD), "the form has no live region")
    check(browser.evaluate(STATUS)["text"] == "", "the page says something before any roll")
    browser.press("Enter")
    browser.wait_pairs(21)
    browser.wait_still()
    status = wait_for(lambda: (lambda s: s if s["text"] else None)(browser.evaluate(STATUS)), 5,
                      "the pair in the live region")
    check(status["text"] == "Dice#1 1, Dice#2 1", f"the page said {status['text']!r}")
    check(status["changes"] == 1, f"the live region changed {status['changes']} times in a roll")
    check(status["focus"] == "Die1", f"the focus moved to {status['focus']!r}")
    if browser.name == "chromium":
        said = [n for n in ax_nodes(browser) if n["role"] == "status"]
        check(said and said[0].get("live") == "polite",
              f"the tree has no polite status: {said}")
        texts = [n["name"] for n in ax_nodes(browser) if n["role"] == "StaticText"]
        check("Dice#1 1, Dice#2 1" in texts, f"the tree's texts are {texts}")


# Before the program runs -------------------------------------------------------

def before_the_program(browser):
    """A first visit on a slow line: the form is shown, the program not yet
    running."""
    browser.navigate("about:blank")
    browser.cdp("Network.enable")
    browser.cdp("Network.setBypassServiceWorker", {"bypass": True})
    browser.cdp("Network.clearBrowserCache")
    browser.cdp("Network.emulateNetworkConditions", {"offline": False, "latency": 20,
                                                      "downloadThroughput": 8000,
                                                      "uploadThroughput": -1})
    browser.navigate(browser.url)
    wait_for(lambda: browser.evaluate("return !!document.getElementById('bStart');"), 20,
             "the form in the page")
    check(browser.evaluate("return document.documentElement.dataset.ready !== '1';"),
          "the program ran before anything could be done")
    browser.install_watch()


EARLY_ROWS = {
    "AClickOnStartBeforeTheProgramRunsRollsOnceItDoes": lambda b: b.click("bStart"),
    "EnterBeforeTheProgramRunsRollsOnceItDoes": lambda b: b.press("Enter"),
}


def early_row(act):
    def run(browser, site):
        before_the_program(browser)
        act(browser)
        check(browser.evaluate("return document.documentElement.dataset.ready !== '1';"),
              "the program ran before the press")
        browser.wait_ready(60)
        rolled(browser)
        records = browser.wait_still()
        check(pairs_of(records) == FIRST_ROLL, f"the roll showed {pairs_of(records)}")
    return run


for _name, _act in EARLY_ROWS.items():
    cases[_name] = (early_row(_act), CHROMIUM, "BeforeTheProgramRuns")


# Running a case --------------------------------------------------------------

def rename_cache(folder):
    """The service worker names its cache by the files' content; a rebuild
    with a change gives it a new name, here by changing the name's hash."""
    import re
    path = os.path.join(folder, "sw.js")
    check(os.path.exists(path), "the site has no sw.js")
    with open(path) as f:
        text = f.read()
    names = re.findall(r"""(["'`])([^"'`]*?[0-9a-f]{8,}[^"'`]*?)\1""", text)
    check(names, "sw.js names no cache by a hash of the files")
    quote, name = names[0]
    digits = re.search(r"[0-9a-f]{8,}", name).group(0)
    changed = name.replace(digits, "".join("0123456789abcdef"[(int(c, 16) + 1) % 16]
                                           for c in digits))
    with open(path, "w") as f:
        f.write(text.replace(quote + name + quote, quote + changed + quote))


# Cases that load what they need themselves.
OWN_LOAD = ("AfterARebuildTheNewFilesAreServed",
            "ATimerThatCannotStartShowsTheErrorBoxAndThePageGoesOn")


def run(browser, engine, name, site, shots):
    """One case on a new load of the page: true if it passed."""
    function = cases[name][0]
    if shots:  # a picture of an earlier failure is no longer true
        stale = os.path.join(shots, f"{engine}-failed-{name}.png")
        if os.path.exists(stale):
            os.remove(stale)
    try:
        if name not in OWN_LOAD and name not in OWN_LOAD_HOSTS:
            browser.open(browser.url)
            browser.install_watch()
        function(browser, site)
    except Failure as failure:
        print(f"FAILED {engine}.{name}: {failure}", file=sys.stderr)
    except Exception:
        print(f"FAILED {engine}.{name}:", file=sys.stderr)
        traceback.print_exc()
    else:
        print(f"passed {engine}.{name}")
        return True
    try:
        browser.screenshot("failed-" + name)
    except Exception:
        pass
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site")
    parser.add_argument("--timer-fails-site")
    parser.add_argument("--serve", help="scripts/serve-web (our stand-in when it is missing)")
    parser.add_argument("--shots", help="a folder for the screenshots")
    parser.add_argument("--list", action="store_true", help="the groups and lone cases")
    parser.add_argument("test", nargs="?", help="ENGINE.GROUP or ENGINE.CASE")
    args = parser.parse_args()
    if args.list:
        for engine in ENGINES:
            listed = []
            for name, (_, engines, in_group) in cases.items():
                if engine in engines and (in_group or name) not in listed:
                    listed.append(in_group or name)
            print("\n".join(f"{engine}.{name}" for name in listed))
        return 0
    engine, name = args.test.split(".", 1)
    names = [n for n, (_, engines, in_group) in cases.items()
             if name in (n, in_group) and engine in engines]
    check(names, f"no case or group {name} in {engine}")
    site = os.path.abspath(args.site)
    check(os.path.exists(os.path.join(site, "index.html")), f"no index.html in {site}")
    server = Server(site, command=args.serve)
    options = {}
    if name == "OnAPhoneTheFormFitsAndATapRolls":
        options["window"] = (360, 640)
    if name in ("ASessionLogsNothingAndAsksNoOtherOrigin", "ThePolicyRefusesInlineScriptAndEval"):
        options["logs"] = True
    options.update(BROWSER_OPTIONS.get(name, {}).get(engine, {}))  # a case's or a group's
    browser = browsers.start(engine, **options)
    browser.shots, browser.server, browser.serve = args.shots, server, args.serve
    browser.url = server.url
    browser.timer_fails_url = None
    if args.timer_fails_site:
        browser.timer_fails_server = Server(os.path.abspath(args.timer_fails_site),
                                            command=args.serve)
        browser.timer_fails_url = browser.timer_fails_server.url

    def work_copy(label):
        path = os.path.join(browsers.temp_dir("dice-site-"), label)
        shutil.copytree(site, path)
        return path
    browser.work_copy = work_copy
    if engine == "chromium":
        if name == "OnAPhoneTheFormFitsAndATapRolls":
            browser.cdp("Emulation.setDeviceMetricsOverride",
                        {"width": 360, "height": 640, "deviceScaleFactor": 2, "mobile": True})
            browser.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True,
                                                               "maxTouchPoints": 5})
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": CSP_LISTENER})
    passed = sum(run(browser, engine, n, site, args.shots) for n in names)
    if len(names) > 1:
        print(f"{engine}.{name}: {passed} of {len(names)} cases passed")
    return 0 if passed == len(names) else 1


if __name__ == "__main__":
    sys.exit(main())
