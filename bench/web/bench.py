#!/usr/bin/python3
"""The web page's benchmarks, each against the plain-HTML floor page measured
in the same run, in headless Chromium:
    bench/web/bench.py --site DIR --floor DIR --out DIR [--loads 11] [--rolls 5] [--idle-ms 5000]
Writes the samples to OUT/web.tsv (figure, who, value: the format of
scripts/bench) and prints the table's rows.
  start-up   navigation start to both boxes showing their texts and Start
             painted: the first frame whose rendering shows them, each load
             in a new browser with a new profile (a first visit); then a
             second visit in that browser, for comparison
  weight     every file that a first visit fetches (the server's log, the
             service worker's own fetches included), gzip-compressed
  pacing     a roll watched from inside the page, by the page's clock
  idle       timer and animation-frame callbacks after a roll, counted by
             wrappers injected before any script of the page"""

import argparse
import gzip
import os
import statistics
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "harness", "python"))
from browsers import Chromium, Server, check, wait_for  # noqa: E402

# Finds the first frame that shows both boxes' texts and Start: checked at
# each frame's start; the frame whose check passes paints them, and a task
# posted from it runs once that frame is done.
PAINT_PROBE = r"""
(() => {
  const shown = e => e && (e.checkVisibility ? e.checkVisibility({opacityProperty: true,
      visibilityProperty: true}) : e.getClientRects().length > 0) &&
      e.getBoundingClientRect().width > 0;
  const ready = () => {
    const a = document.getElementById('Die1'), b = document.getElementById('Die2');
    const s = document.getElementById('bStart');
    return shown(a) && shown(b) && shown(s) && a.value === 'Die1' && b.value === 'Die2' &&
           s.textContent.trim() === 'Start';
  };
  const frame = () => {
    if (!ready()) { requestAnimationFrame(frame); return; }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { window.__painted = performance.now(); };
    channel.port2.postMessage(0);
  };
  requestAnimationFrame(frame);
})();
"""

# Counts every timer and animation-frame callback of the page, with its time.
CALLBACK_COUNTER = r"""
(() => {
  const log = window.__callbacks = {timer: [], frame: []};
  const wrap = (name, list) => {
    const original = window[name];
    window[name] = function (callback, ...rest) {
      if (typeof callback !== 'function') return original.call(this, callback, ...rest);
      return original.call(this, function (...args) {
        list.push(performance.now());
        return callback.apply(this, args);
      }, ...rest);
    };
  };
  wrap('setTimeout', log.timer);
  wrap('setInterval', log.timer);
  wrap('requestAnimationFrame', log.frame);
})();
"""


def startup(url):
    """Navigation start to painted and to the first contentful paint on a
    first visit, and to painted on a second visit in the same browser
    (its caches and service worker there), ms."""
    browser = Chromium()
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": PAINT_PROBE})
        browser.navigate(url)
        painted = wait_for(lambda: browser.evaluate("return window.__painted || null;"), 30,
                           "the form to be painted")
        fcp = browser.evaluate("""const e = performance.getEntriesByName('first-contentful-paint');
            return e.length ? e[0].startTime : null;""")
        time.sleep(0.5)  # the service worker, if any, installs
        browser.navigate("about:blank")
        browser.navigate(url)
        again = wait_for(lambda: browser.evaluate("return window.__painted || null;"), 30,
                         "the form to be painted again")
        return painted, fcp, again
    finally:
        browser.quit()


def weight(folder, out, who):
    """Bytes of every file that a first visit fetched, raw and gzip -6."""
    log = os.path.join(out, f"requests-{who}.log")
    if os.path.exists(log):
        os.remove(log)
    server = Server(folder, log=log, quiet=True)
    browser = Chromium()
    try:
        browser.open(server.url)
        if browser.evaluate("return !!navigator.serviceWorker;"):
            registered = browser.evaluate_async(
                "return !!(await navigator.serviceWorker.getRegistration());")
            if registered:
                browser.evaluate_async("await navigator.serviceWorker.ready; return true;", 30)
        time.sleep(1)
    finally:
        browser.quit()
        server.stop()
    paths = set()
    with open(log) as f:
        for line in f:
            path = urllib.parse.urlsplit(line.strip()).path
            paths.add("index.html" if path.endswith("/") else path.lstrip("/"))
    raw = packed = 0
    for path in sorted(paths):
        file = os.path.join(folder, path)
        if os.path.isfile(file):
            with open(file, "rb") as f:
                data = f.read()
            raw += len(data)
            packed += len(gzip.compress(data, 6))
    return raw, packed, sorted(paths)


def rolls(url, count, idle_ms):
    """Per roll: its intervals, 1st to 21st pair, Start to 1st pair; then
    after the last roll, the callbacks in idle_ms once it has stopped."""
    browser = Chromium()
    samples = {"interval_ms": [], "roll_ms": [], "first_pair_ms": []}
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": CALLBACK_COUNTER})
        for _ in range(count):
            browser.open(url)  # each a first roll: 21 pairs, none equal to the last
            browser.evaluate("window.__diceWatchNoPoll = true; return true;")
            browser.install_watch()
            browser.press("Enter")
            browser.wait_pairs(21, 30)
            pairs = browser.wait_still(quiet_ms=500)
            check(len(pairs) == 21, f"a roll showed {len(pairs)} pairs")
            times = [p["t"] for p in pairs]
            samples["interval_ms"] += [b - a for a, b in zip(times, times[1:])]
            samples["roll_ms"].append(times[20] - times[0])
            enter = [k["t"] for k in browser.watched()["keys"] if k["key"] == "Enter"][0]
            samples["first_pair_ms"].append(times[0] - enter)
        # Idle: from half a second after the last pair (its stopping tick
        # long past) for idle_ms.
        browser.cdp("Performance.enable")
        since = browser.evaluate("return performance.now();")
        before = task_ms(browser)
        time.sleep(idle_ms / 1000)
        after = task_ms(browser)
        counts = browser.evaluate(f"""const c = window.__callbacks;
            return {{timer: c.timer.filter(t => t > {since}).length,
                     frame: c.frame.filter(t => t > {since}).length}};""")
        samples["idle_timer_callbacks"] = [counts["timer"]]
        samples["idle_frames"] = [counts["frame"]]
        samples["idle_task_ms"] = [after - before]
        return samples
    finally:
        browser.quit()


def task_ms(browser):
    metrics = browser.cdp("Performance.getMetrics")["metrics"]
    return 1000 * next(m["value"] for m in metrics if m["name"] == "TaskDuration")


# The table, in the columns of scripts/bench-table.awk.
def cell(values, digits):
    if not values:
        return "-"
    values = sorted(values)
    if len(values) == 1:
        return f"{values[0]:.{digits}f}"
    return (f"{statistics.median(values):.{digits}f} [{values[0]:.{digits}f}.."
            f"{values[-1]:.{digits}f}]")


def row(label, dice, floor, digits, goal, met, ratio=True):
    r = (f"{statistics.median(dice) / statistics.median(floor):.2f}"
         if ratio and dice and floor and statistics.median(floor) else "-")
    print(f"{label:<34} {cell(dice, digits):<28} {cell(floor, digits):<28} {r:>6}  {goal:<22} "
          f"{met if met is not None else '-'}")


def yes(condition):
    return "yes" if condition else "no"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--floor", default=os.path.join(HERE, "floor"))
    parser.add_argument("--out", required=True)
    parser.add_argument("--loads", type=int, default=11)
    parser.add_argument("--rolls", type=int, default=5)
    parser.add_argument("--idle-ms", type=int, default=5000)
    parser.add_argument("--header", action="store_true", help="print the table's header too")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    sites = {"dice": os.path.abspath(args.site), "floor": os.path.abspath(args.floor)}
    for who, folder in sites.items():
        check(os.path.isfile(os.path.join(folder, "index.html")), f"no index.html in {folder}")
    data = {who: {} for who in sites}

    def add(who, figure, values):
        data[who].setdefault(figure, []).extend(values)

    servers = {who: Server(folder, quiet=True) for who, folder in sites.items()}
    for who in sites:  # a first load of each warms the disk's cache, not counted
        startup(servers[who].url)
    for i in range(args.loads):  # interleaved, each first in turn
        order = list(sites) if i % 2 == 0 else list(reversed(sites))
        for who in order:
            painted, fcp, again = startup(servers[who].url)
            add(who, "web_startup_ms", [painted])
            add(who, "web_startup_again_ms", [again])
            if fcp is not None:
                add(who, "web_fcp_ms", [fcp])
    for who, folder in sites.items():
        raw, packed, files = weight(folder, args.out, who)
        add(who, "web_weight_raw_bytes", [raw])
        add(who, "web_weight_gzip_bytes", [packed])
        with open(os.path.join(args.out, f"files-{who}.txt"), "w") as f:
            f.write("\n".join(files) + "\n")
    for who in sites:
        for figure, values in rolls(servers[who].url, args.rolls, args.idle_ms).items():
            add(who, "web_" + figure, values)
    for server in servers.values():
        server.stop()

    with open(os.path.join(args.out, "web.tsv"), "w") as tsv:
        for who in sites:
            for figure, values in data[who].items():
                for value in values:
                    tsv.write(f"{figure}\t{who}\t{value:.3f}\n")

    d, f = data["dice"], data["floor"]
    med = statistics.median
    if args.header:
        print(f"web: the page in headless Chromium against the plain-HTML floor; "
              f"{args.loads} loads of each, {args.rolls} rolls, idle {args.idle_ms} ms")
        print(f"{'figure':<34} {'program':<28} {'floor':<28} {'ratio':>6}  {'goal':<22} met")
    ratio = med(d["web_startup_ms"]) / med(f["web_startup_ms"])
    row("9 web start-up to painted, ms", d["web_startup_ms"], f["web_startup_ms"], 1,
        "ratio <= 1.00", yes(ratio <= 1.00))
    row("9 web start-up, second visit, ms", d["web_startup_again_ms"], f["web_startup_again_ms"], 1,
        "-", None)
    row("9 web first contentful paint, ms", d.get("web_fcp_ms"), f.get("web_fcp_ms"), 1, "-", None)
    row("10 web page weight, gzip bytes", d["web_weight_gzip_bytes"], f["web_weight_gzip_bytes"], 0,
        "<= 81920 (80 KiB)", yes(d["web_weight_gzip_bytes"][0] <= 81920))
    row("10 web page weight, raw bytes", d["web_weight_raw_bytes"], f["web_weight_raw_bytes"], 0,
        "-", None)
    row("11 web pacing: interval, ms", d["web_interval_ms"], f["web_interval_ms"], 2,
        "median 100 +- 2", yes(abs(med(d["web_interval_ms"]) - 100) <= 2))
    row("11 web pacing: Start to 1st, ms", d["web_first_pair_ms"], f["web_first_pair_ms"], 1, "-",
        None)
    row("11 web pacing: 1st to 21st, ms", d["web_roll_ms"], f["web_roll_ms"], 1, "2000 +- 20",
        yes(abs(med(d["web_roll_ms"]) - 2000) <= 20))
    idle_s = f"{args.idle_ms / 1000:g}"
    row(f"12 web idle: timer callbacks, {idle_s} s", d["web_idle_timer_callbacks"],
        f["web_idle_timer_callbacks"], 0, "0", yes(d["web_idle_timer_callbacks"][0] == 0), False)
    row(f"12 web idle: animation frames, {idle_s} s", d["web_idle_frames"], f["web_idle_frames"],
        0, "0", yes(d["web_idle_frames"][0] == 0), False)
    row(f"12 web idle: task time in {idle_s} s, ms", d["web_idle_task_ms"],
        f["web_idle_task_ms"], 1, "-", None, False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
