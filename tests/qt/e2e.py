#!/usr/bin/python3
"""End-to-end tests of the native program, one case per run:
    dbus-run-session -- tests/qt/e2e.py --dice DICE --timer-fails EXE CASE
    tests/qt/e2e.py --list

Each run starts a private X display (Xvfb, no window manager) and the
program on it as a user would, sends real input with xdotool, and watches
from outside: texts, focus, selection and names over AT-SPI (the bus of the
dbus-run-session around it), the window's place with xwininfo.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The 21 pairs of a first roll that runs its course.
FIRST_ROLL = [(1, 1), (6, 2), (2, 5), (2, 1), (3, 3), (1, 3), (1, 6), (1, 2), (6, 3), (5, 2),
              (5, 6), (5, 2), (1, 2), (3, 2), (5, 2), (3, 1), (6, 2), (5, 6), (3, 6), (5, 1),
              (1, 1)]
# The second: its first two ticks deal the same pair, which the boxes show as
# one, since a box that already holds a face is not written again.
SECOND_ROLL = [(4, 1), (4, 1), (5, 4), (5, 5), (4, 2), (5, 4), (6, 4), (6, 2), (5, 2), (1, 5),
               (3, 6), (4, 4), (6, 5), (3, 1), (5, 6), (5, 5), (2, 1), (6, 5), (4, 6), (5, 2),
               (1, 4)]

FORM_BOX = (200, 104, 457, 325)
# Inside the client area; a label's width is at least its laid-out one, since
# it grows to show its caption in this desktop's font.
LAYOUT = {
    "Label1": (16, 24, 35, 13),
    "Label2": (16, 56, 35, 13),
    "Die1": (64, 16, 121, 21),
    "Die2": (64, 48, 121, 21),
    "bStart": (16, 104, 75, 25),
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {seconds} s waiting for {what}")
        time.sleep(0.02)


class Display:
    """A private Xvfb: the server picks a free display number and tells it."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise Failure("Xvfb ended before it named its display")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.server.terminate()
        self.server.wait()


class Dice:
    """The program, started on the display, and its window seen from outside."""

    def __init__(self, display, exe):
        import pyatspi  # needs the session bus that dbus-run-session made
        self.pyatspi = pyatspi
        self.display = display
        env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([exe], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.app = wait_for(self._find_app, 30, "the program on the accessibility bus")
        self.form = wait_for(lambda: self._child(self.app, "Form1"), 30, "the window Form1")
        self.window = wait_for(self._find_window, 10, "the X window titled Form1")
        # Nobody else moves the focus on a display without a window manager:
        # the program's own activation does.
        self.controls = wait_for(self._find_controls, 10, "the form's five controls")
        self.label1, self.label2, self.die1, self.die2, self.start = self.controls

    # -- finding things ------------------------------------------------------

    def _find_app(self):
        if self.process.poll() is not None:
            raise Failure(f"the program exited with {self.process.returncode} at launch:\n"
                          + self.output())
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    @staticmethod
    def _child(parent, name):
        for child in parent:
            if child is not None and child.name == name:
                return child
        return None

    def _find_window(self):
        found = self.xdotool("search", "--name", "^Form1$", check_status=False).split()
        return found[0] if found else None

    def _find_controls(self):
        roles = self.pyatspi
        by_role = {roles.ROLE_LABEL: [], roles.ROLE_TEXT: [], roles.ROLE_PUSH_BUTTON: []}
        for child in self.form:
            if child is not None and child.getRole() in by_role:
                by_role[child.getRole()].append(child)
        labels, boxes, buttons = (sorted(by_role[r], key=lambda c: self.extents(c)[1])
                                  for r in (roles.ROLE_LABEL, roles.ROLE_TEXT,
                                            roles.ROLE_PUSH_BUTTON))
        if len(labels) != 2 or len(boxes) != 2 or len(buttons) != 1:
            return None
        return labels[0], labels[1], boxes[0], boxes[1], buttons[0]

    # -- observing -----------------------------------------------------------

    def extents(self, accessible):
        box = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def in_client(self, accessible):
        x, y, w, h = self.extents(accessible)
        fx, fy, _, _ = self.extents(self.form)
        return x - fx, y - fy, w, h

    @staticmethod
    def text(accessible):
        return accessible.queryText().getText(0, -1)

    def texts(self):
        """Both boxes at one moment: a tick that falls between the two reads
        is seen by reading Die1 again."""
        while True:
            first = self.text(self.die1)
            second = self.text(self.die2)
            if self.text(self.die1) == first:
                return first, second

    def focused(self, accessible):
        accessible.clear_cache()
        return accessible.getState().contains(self.pyatspi.STATE_FOCUSED)

    def selection(self, accessible):
        text = accessible.queryText()
        if text.getNSelections() == 0:
            return None
        return tuple(text.getSelection(0))

    def geometry(self):
        out = subprocess.run(["xwininfo", "-id", self.window], env=self.x_env(),
                             capture_output=True, text=True, check=True).stdout
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    # -- acting --------------------------------------------------------------

    def x_env(self):
        return dict(os.environ, DISPLAY=self.display.name)

    def xdotool(self, *args, check_status=True):
        result = subprocess.run(["xdotool", *args], env=self.x_env(), capture_output=True,
                                text=True)
        if check_status and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)

    def click(self, accessible):
        x, y, w, h = self.extents(accessible)
        self.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")

    def focus_on(self, accessible, name):
        wait_for(lambda: self.focused(accessible), 5, f"the focus on {name}")

    def close(self):
        """What a window manager does for the title bar's close button."""
        from Xlib import X, display, protocol
        connection = display.Display(self.display.name)
        window = connection.create_resource_object("window", int(self.window))
        protocols = connection.intern_atom("WM_PROTOCOLS")
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        connection.sync()  # the server has it before the connection goes
        connection.close()

    def exit_code(self, seconds=20):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {seconds} s after its window was closed")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    # -- the roll ------------------------------------------------------------

    def record_roll(self, until_still=0.8, limit=8.0):
        """The pairs that the boxes show from now on, each once, until they
        have stood still for until_still seconds."""
        start_texts = self.texts()
        seen, last = [], start_texts
        changed = time.monotonic()
        end = changed + limit
        while time.monotonic() < end:
            now = self.texts()
            if now != last:
                seen.append(now)
                last = now
                changed = time.monotonic()
            elif seen and time.monotonic() - changed > until_still:
                break
            time.sleep(0.005)
        return [tuple(int(t) if t.isdigit() else t for t in pair) for pair in seen], \
            time.monotonic() - changed

    def rolls_within(self, seconds):
        """Whether the boxes begin to change within seconds."""
        before = self.texts()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.texts() != before:
                return True
            time.sleep(0.01)
        return False


# ---------------------------------------------------------------------------
# Cases: each gets a fresh display and a fresh program.

CASES = {}


def case(name):
    def register(body):
        CASES[name] = body
        return body
    return register


@case("Launch.ShowsTheFormAt200x104Sized457x325TitledForm1")
def _(dice, args):
    check(dice.geometry() == FORM_BOX, f"window box {dice.geometry()}, expected {FORM_BOX}")
    check(dice.form.name == "Form1", f"title {dice.form.name!r}")


@case("Launch.TheWindowCarriesTheProgramsIconAtEachSize")
def _(dice, args):
    out = subprocess.run(["xprop", "-id", dice.window, "_NET_WM_ICON"], env=dice.x_env(),
                         capture_output=True, text=True).stdout
    sizes = set(re.findall(r"Icon \((\d+) x \1\)", out))
    check({"16", "32", "48"} <= sizes, f"the window's icons are {sorted(sizes)} px")


@case("Launch.PlacesEachControlWhereTheFormDescriptionSays")
def _(dice, args):
    for name, accessible in zip(LAYOUT, dice.controls):
        x, y, w, h = dice.in_client(accessible)
        lx, ly, lw, lh = LAYOUT[name]
        if name.startswith("Label"):
            check((x, y, h) == (lx, ly, lh) and w >= lw,
                  f"{name} at {(x, y, w, h)}, expected {LAYOUT[name]} (width at least)")
        else:
            check((x, y, w, h) == LAYOUT[name], f"{name} at {(x, y, w, h)}, expected {LAYOUT[name]}")


@case("Launch.ShowsTheCaptionsAndTexts")
def _(dice, args):
    seen = (dice.label1.name, dice.label2.name, dice.text(dice.die1), dice.text(dice.die2),
            dice.start.name)
    expected = ("Dice#1", "Dice#2", "Die1", "Die2", "Start")
    check(seen == expected, f"texts {seen}, expected {expected}")


@case("Launch.PutsTheFocusInDie1WithItsTextSelected")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    check(dice.selection(dice.die1) == (0, 4), f"selection {dice.selection(dice.die1)}")


@case("Accessibility.EachDieBoxIsNamedByItsLabel")
def _(dice, args):
    names = (dice.die1.name, dice.die2.name)
    check(names == ("Dice#1", "Dice#2"), f"box names {names}, expected the labels' captions")


@case("Focus.TabGoesDie1Die2StartAndRoundAgain")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    for target, name in ((dice.die2, "Die2"), (dice.start, "Start"), (dice.die1, "Die1")):
        dice.key("Tab")
        dice.focus_on(target, name)
    dice.key("shift+Tab")
    dice.focus_on(dice.start, "Start by Shift+Tab")


@case("Focus.TabIntoDie2SelectsItsWholeText")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    dice.key("Tab")
    dice.focus_on(dice.die2, "Die2")
    check(dice.selection(dice.die2) == (0, 4), f"selection {dice.selection(dice.die2)}")


@case("Focus.AClickInDie2PlacesTheCaretWithoutSelecting")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    dice.click(dice.die2)
    dice.focus_on(dice.die2, "Die2")
    time.sleep(0.2)
    check(dice.selection(dice.die2) in (None, (0, 0)) or
          dice.selection(dice.die2)[0] == dice.selection(dice.die2)[1],
          f"a click selected {dice.selection(dice.die2)}")


# What starts a roll and what does not, from where (reached by Tab from Die1).
INPUT = [
    # name, Tabs from Die1, what is done, rolls, texts after when it does not
    ("EnterInDie1StartsARoll", 0, ("key", "Return"), True, None),
    ("EnterInDie2StartsARoll", 1, ("key", "Return"), True, None),
    ("EnterOnStartStartsARoll", 2, ("key", "Return"), True, None),
    ("KeypadEnterInDie1StartsARoll", 0, ("key", "KP_Enter"), True, None),
    ("AltSInDie1StartsARoll", 0, ("key", "alt+s"), True, None),
    ("AltCapitalSInDie2StartsARoll", 1, ("key", "alt+S"), True, None),
    ("SOnStartStartsARoll", 2, ("key", "s"), True, None),
    ("SpaceOnStartStartsARoll", 2, ("key", "space"), True, None),
    ("AClickOnStartStartsARoll", 0, ("click", None), True, None),
    ("ShiftEnterInDie2StartsNothing", 1, ("key", "shift+Return"), False, ("Die1", "Die2")),
    ("CtrlEnterInDie1StartsNothing", 0, ("key", "ctrl+Return"), False, ("Die1", "Die2")),
    ("EscapeInDie1StartsNothingAndClosesNothing", 0, ("key", "Escape"), False, ("Die1", "Die2")),
    ("SInDie1IsTypedAndStartsNothing", 0, ("key", "s"), False, ("s", "Die2")),
]


def input_case(name, tabs, action, rolls, texts_after):
    def body(dice, args):
        dice.focus_on(dice.die1, "Die1")
        for _ in range(tabs):
            dice.key("Tab")
        dice.focus_on((dice.die1, dice.die2, dice.start)[tabs], "the control to press in")
        kind, what = action
        if kind == "key":
            dice.key(what)
        else:
            dice.click(dice.start)
        if rolls:
            check(dice.rolls_within(2.0), "no roll started")
        else:
            check(not dice.rolls_within(0.8), "a roll started")
            check(dice.texts() == texts_after, f"texts {dice.texts()}, expected {texts_after}")
            check(dice.process.poll() is None, "the program ended")
    CASES["Input." + name] = body


for row in INPUT:
    input_case(*row)


@case("Roll.TheFirstRollShowsItsTwentyOnePairsInOrderThenStandsStill")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    began = time.monotonic()
    dice.key("Return")
    pairs, still = dice.record_roll(until_still=1.0)
    took = time.monotonic() - began - still
    check(pairs == FIRST_ROLL, f"the roll showed {pairs}")
    check(1.0 < took < 5.0, f"the roll took {took:.2f} s, about 2.1 s expected")
    time.sleep(0.5)
    check(dice.texts() == ("1", "1"), f"after the roll the boxes show {dice.texts()}")


@case("Roll.TheSecondRollBeginsWith4And1AndGoesOnWhereTheFirstStopped")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    dice.key("Return")
    pairs, _ = dice.record_roll(until_still=0.6)
    check(pairs == FIRST_ROLL, f"the first roll showed {pairs}")
    dice.key("Return")
    pairs, _ = dice.record_roll(until_still=0.6)
    seen_as = [pair for i, pair in enumerate(SECOND_ROLL) if i == 0 or SECOND_ROLL[i - 1] != pair]
    check(pairs == seen_as, f"the second roll showed {pairs}, expected {seen_as}")


@case("Window.EnlargingItLeavesTheControlsWhereTheyWere")
def _(dice, args):
    before = [dice.in_client(c) for c in dice.controls]
    dice.xdotool("windowsize", "--sync", dice.window, "700", "500")
    wait_for(lambda: dice.geometry()[2:] == (700, 500), 5, "the window at 700x500")
    time.sleep(0.2)
    after = [dice.in_client(c) for c in dice.controls]
    check(after == before, f"controls moved from {before} to {after}")


@case("Exit.ClosingTheWindowEndsTheProgramWithCode0")
def _(dice, args):
    dice.close()
    code = dice.exit_code()
    check(code == 0, f"exit code {code}:\n{dice.output()}")


@case("Exit.ClosingItDuringARollEndsTheProgramWithCode0")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    dice.key("Return")
    check(dice.rolls_within(2.0), "no roll started")
    dice.close()
    code = dice.exit_code()
    check(code == 0, f"exit code {code}:\n{dice.output()}")


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def error_box(dice, title):
    for child in dice.app:
        if child is not None and child.getRole() == dice.pyatspi.ROLE_ALERT and child.name == title:
            return child
    return None


@case("TimerFails.StartShowsTheErrorBoxAndTheProgramGoesOn")
def _(dice, args):
    title = "Dicetimerfails"  # from the test build's file name, DiceTimerFails
    dice.focus_on(dice.die1, "Die1")
    dice.key("Return")
    box = wait_for(lambda: error_box(dice, title), 10, f"an error box titled {title!r}")
    labels = [c.name for c in descendants(box) if c.getRole() == dice.pyatspi.ROLE_LABEL]
    buttons = [c.name for c in descendants(box) if c.getRole() == dice.pyatspi.ROLE_PUSH_BUTTON]
    check("Not enough timers available." in labels, f"the box says {labels}")
    check(buttons == ["OK"], f"the box's buttons are {buttons}")
    dice.key("Return")
    wait_for(lambda: error_box(dice, title) is None, 10, "the error box to go")
    check(dice.texts() == ("Die1", "Die2"), f"texts {dice.texts()} after a failed start")
    dice.close()
    code = dice.exit_code()
    check(code == 0, f"exit code {code}:\n{dice.output()}")


def in_own_session():
    """Runs this script again inside a session bus of its own."""
    runtime = tempfile.mkdtemp(prefix="dice-e2e-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, DICE_E2E_SESSION=runtime)
    try:
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv],
                              env=env).returncode
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the cases' names")
    parser.add_argument("--dice")
    parser.add_argument("--timer-fails")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    body = CASES.get(args.case)
    if not body or not args.dice:
        parser.error("give --dice and one case of --list")
    if not os.environ.get("DICE_E2E_SESSION"):
        return in_own_session()
    exe = args.timer_fails if args.case.startswith("TimerFails.") else args.dice
    display = Display()
    dice = None
    try:
        dice = Dice(display, exe)
        body(dice, args)
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}")
        if dice:
            dice.stop()
            print(dice.output())
        return 1
    except Exception:
        if dice:
            dice.stop()
            print(dice.output())
        raise
    finally:
        if dice:
            dice.stop()
        display.close()
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
