#!/usr/bin/python3
"""End-to-end tests of the native program, one case per run:
    dbus-run-session -- tests/linux/e2e/e2e.py --dice DICE --timer-fails EXE CASE
    tests/linux/e2e/e2e.py --list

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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness",
                                "python"))
from deal import FIRST_ROLL, SECOND_ROLL, rolled  # noqa: E402
from desktop import (Failure, check, close_window, command_line, processes_with,  # noqa: E402
                     start_xvfb, wait_for)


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


class Display:
    """A private Xvfb: the server picks a free display number and tells it.
    With wm, Openbox manages its windows as on a real desktop."""

    def __init__(self, dpi=None, wm=False, screen="1280x1024", depth=24, monitors=(),
                 layout=None):
        options = ["-noreset"]  # the root's resources and monitors stay between clients
        if dpi:
            options += ["-dpi", str(dpi)]
        self.log = tempfile.TemporaryFile()
        self.server, self.name = start_xvfb(*options, log=self.log, screen=screen, depth=depth)
        self.manager = None
        if dpi:
            self.set_resources(f"Xft.dpi:\t{dpi}\n")
        for monitor in monitors:
            # RandR monitors, as a desktop with several screens has them.
            subprocess.run(["xrandr", "--setmonitor", *monitor], env=self.env(), check=True,
                           stdout=subprocess.DEVNULL)
        if layout:
            subprocess.run(["setxkbmap", "-layout", layout], env=self.env(), check=True)
        if wm:
            self.start_manager()

    def start_manager(self, config="/dev/null"):
        self.manager = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file", config], env=self.env(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(self._managed, 10, "Openbox to manage the display")

    def stop_manager(self):
        self.manager.terminate()
        self.manager.wait()
        self.manager = None

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def set_resources(self, text):
        """The root window's resources, as xrdb sets them in a desktop
        session: Xft.dpi is where the toolkit reads the screen's dpi."""
        from Xlib import Xatom, display
        connection = display.Display(self.name)
        connection.screen().root.change_property(
            connection.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8, text.encode())
        connection.sync()
        connection.close()

    def _managed(self):
        if self.manager.poll() is not None:
            raise Failure(f"Openbox ended with {self.manager.returncode}")
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                             capture_output=True, text=True).stdout
        return "window id" in out

    def close(self):
        if self.manager:
            self.stop_manager()
        self.server.terminate()
        self.server.wait()


class Dice:
    """The program, started on the display, and its window seen from outside."""

    def __init__(self, display, exe, **env):
        import pyatspi  # needs the session bus that dbus-run-session made
        self.pyatspi = pyatspi
        self.display = display
        self.log = tempfile.TemporaryFile()
        self.process = launch(exe, display, self.log, **env)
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

    def caret(self, accessible):
        return accessible.queryText().caretOffset

    def character_extents(self, accessible, offset):
        return tuple(accessible.queryText().getCharacterExtents(offset,
                                                                self.pyatspi.DESKTOP_COORDS))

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

    def press_codes(self, *codes):
        """Physical keys by their key codes, through XTEST, held down in
        order and let go in reverse: the keyboard's own, whatever the
        layout makes of them (xdotool's key remaps a keysym to a key)."""
        from Xlib import X, display
        from Xlib.ext import xtest
        connection = display.Display(self.display.name)
        try:
            for kind, order in ((X.KeyPress, codes), (X.KeyRelease, codes[::-1])):
                for code in order:
                    xtest.fake_input(connection, kind, code)
                    connection.sync()
                    time.sleep(0.03)
        finally:
            connection.close()

    def click(self, accessible):
        x, y, w, h = self.extents(accessible)
        self.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")

    def focus_on(self, accessible, name):
        wait_for(lambda: self.focused(accessible), 5, f"the focus on {name}")

    def close(self):
        """What a window manager does for the title bar's close button."""
        close_window(self.display.name, self.window)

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

    def roll_by_enter(self):
        """Enter in Die1, as a user starts a roll: the pairs that it shows."""
        self.focus_on(self.die1, "Die1")
        return self.roll_by("Return")

    def roll_by(self, *keys, deal=FIRST_ROLL):
        """The pairs of the roll that keys start, as the program showed them,
        pairs between two looks filled in from its deal where they fit."""
        start = self.texts()
        pressed = time.monotonic()
        self.key(*keys)
        seen, _ = self.record_roll(until_still=1.0, known=start, since=pressed)
        return rolled(seen, self.looks, start, deal)

    def record_roll(self, until_still=0.8, limit=8.0, known=None, since=None):
        """The pairs that the boxes show from now on, each once, until they
        have stood still for until_still seconds; when each came is left in
        change_times, and the span of the two looks that told it in looks.
        known: the texts before the roll began (at since), if already read."""
        start_texts = known if known is not None else self.texts()
        seen, last = [], start_texts
        changed = time.monotonic()
        end = changed + limit
        self.change_times = []
        self.looks = []
        previous = since if since is not None else changed
        while time.monotonic() < end:
            looked = time.monotonic()
            now = self.texts()
            if now != last:
                seen.append(now)
                last = now
                changed = time.monotonic()
                self.change_times.append(changed)
                self.looks.append((previous, changed))
            elif seen and time.monotonic() - changed > until_still:
                break
            previous = looked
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


def launch(exe, display, log, **env):
    """The program on the display as a user starts it; env's None values
    take a variable away."""
    environment = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    for name, value in env.items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return subprocess.Popen([exe], env=environment, stdout=log, stderr=subprocess.STDOUT)


def interval_median(times):
    intervals = sorted(b - a for a, b in zip(times, times[1:]))
    n = len(intervals)
    return (intervals[n // 2] + intervals[(n - 1) // 2]) / 2


# ---------------------------------------------------------------------------
# Cases: each gets a fresh display and, unless launch is False, a fresh
# program on it. dpi is the screen's; wm puts a window manager on the display.

CASES = {}


def case(name, launch=True, dpi=None, wm=False, exe="dice", env=None, **display):
    def register(body):
        CASES[name] = (body, dict(launch=launch, dpi=dpi, wm=wm, exe=exe, env=env or {},
                                  display=display))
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


def click_after_second_letter_of_die2(dice):
    """From Die1, a click just right of the boundary between Die2's second
    and third letters: the caret goes there, not to the end. The toolkit
    reports the letters' widths but not where the text begins, which the
    pixels show."""
    dice.focus_on(dice.die1, "Die1")
    x, y, _, h = dice.extents(dice.die2)
    first = x + ink_start(pixels(dice, dice.die2), dice.extents(dice.die2))
    widths = [dice.character_extents(dice.die2, i)[2] for i in range(2)]
    dice.xdotool("mousemove", "--sync", str(first + sum(widths) + 1), str(y + h // 2),
                 "click", "1")
    dice.focus_on(dice.die2, "Die2")
    wait_for(lambda: dice.caret(dice.die2) == 2, 5,
             f"the caret at 2 (it is at {dice.caret(dice.die2)})")


@case("Focus.AClickInDie2PlacesTheCaretWhereClickedWithoutSelecting")
def _(dice, args):
    click_after_second_letter_of_die2(dice)
    check(dice.selection(dice.die2) in (None, (2, 2)), f"a click selected {dice.selection(dice.die2)}")


def popup_shown(dice):
    """Whether a menu of the program is up: a shown window of its own that
    no window manager frames (the accessible tree does not list it)."""
    from Xlib import X, display
    connection = display.Display(dice.display.name)
    try:
        for window in connection.screen().root.query_tree().children:
            attributes = window.get_attributes()
            if attributes.map_state == X.IsViewable and attributes.override_redirect:
                geometry = window.get_geometry()
                if geometry.width > 20 and geometry.height > 20:
                    return True
        return False
    finally:
        connection.close()


@case("Focus.ClosingDie2sContextMenuGivesTheCaretBackAsItWas")
def _(dice, args):
    click_after_second_letter_of_die2(dice)
    dice.key("Menu")
    wait_for(lambda: popup_shown(dice), 5, "the box's context menu")
    dice.key("Escape")
    wait_for(lambda: not popup_shown(dice), 5, "the menu to close")
    dice.focus_on(dice.die2, "Die2")
    time.sleep(0.3)  # the focus event's handling, if it were to select
    seen = (dice.caret(dice.die2), dice.selection(dice.die2))
    check(seen[0] == 2 and seen[1] in (None, (2, 2)),
          f"after the menu the caret and selection are {seen}, the caret at 2 expected")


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
    ("AltEnterInDie1StartsNothing", 0, ("key", "alt+Return"), False, ("Die1", "Die2")),
    ("AltEnterOnStartStartsNothing", 2, ("key", "alt+Return"), False, ("Die1", "Die2")),
    ("ShiftEnterOnStartStartsNothing", 2, ("key", "shift+Return"), False, ("Die1", "Die2")),
    ("EscapeInDie1StartsNothingAndClosesNothing", 0, ("key", "Escape"), False, ("Die1", "Die2")),
    ("SInDie1IsTypedAndStartsNothing", 0, ("key", "s"), False, ("s", "Die2")),
    ("AltDInDie1TypesNothingAndStartsNothing", 0, ("key", "alt+d"), False, ("Die1", "Die2")),
    ("ShiftKeypadEnterOnStartStartsNothing", 2, ("key", "shift+KP_Enter"), False,
     ("Die1", "Die2")),
    ("CtrlKeypadEnterOnStartStartsNothing", 2, ("key", "ctrl+KP_Enter"), False,
     ("Die1", "Die2")),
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
    case("Input." + name)(body)


for row in INPUT:
    input_case(*row)


@case("Roll.TheFirstRollShowsItsTwentyOnePairsInOrderThenStandsStill")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    began = time.monotonic()
    pairs = dice.roll_by("Return")
    took = dice.change_times[-1] - began if dice.change_times else 0
    check(pairs == FIRST_ROLL, f"the roll showed {pairs}")
    check(1.0 < took < 5.0, f"the roll took {took:.2f} s, about 2.1 s expected")
    check(dice.texts() == ("1", "1"), f"after the roll the boxes show {dice.texts()}")
    check(not dice.rolls_within(0.5), "the boxes changed after the roll")


@case("Roll.TheSecondRollBeginsWith4And1AndGoesOnWhereTheFirstStopped")
def _(dice, args):
    pairs = dice.roll_by_enter()
    check(pairs == FIRST_ROLL, f"the first roll showed {pairs}")
    pairs = dice.roll_by("Return", deal=SECOND_ROLL)
    seen_as = [pair for i, pair in enumerate(SECOND_ROLL) if i == 0 or SECOND_ROLL[i - 1] != pair]
    check(pairs == seen_as, f"the second roll showed {pairs}, expected {seen_as}")


# The watch's own rule, on looks made up to show it: (pairs seen, the spans of
# the looks that saw them, in seconds), and whether the first roll is taken.
WATCHES = [
    ("EveryPairSeenAtItsBeat", FIRST_ROLL, [(i * 0.1, i * 0.1 + 0.01) for i in range(21)], True),
    ("APairMissedByALookThatCameLate", FIRST_ROLL[:5] + FIRST_ROLL[6:],
     [(i * 0.1, i * 0.1 + 0.01) for i in range(5)] + [(0.5, 0.71)]
     + [(i * 0.1, i * 0.1 + 0.01) for i in range(7, 21)], True),
    ("APairSkippedAtItsBeat", FIRST_ROLL[:5] + FIRST_ROLL[6:],
     [(i * 0.1, i * 0.1 + 0.01) for i in range(20)], False),
    ("APairNotOfTheDeal", FIRST_ROLL[:5] + [(6, 6)] + FIRST_ROLL[6:],
     [(i * 0.1, i * 0.1 + 0.3) for i in range(21)], False),
    ("TheLastPairNeverSeen", FIRST_ROLL[:20], [(i * 0.1, i * 0.1 + 0.01) for i in range(20)],
     False),
]


@case("Watch.APairBetweenTwoLooksIsFilledInOnlyWhereItsTickFits", launch=False)
def _(dice, args):
    for name, seen, looks, taken in WATCHES:
        got = rolled(seen, looks, ("Die1", "Die2"), FIRST_ROLL) == FIRST_ROLL
        check(got == taken, f"{name}: the watch {'took' if got else 'refused'} it")


@case("Window.EnlargingItLeavesTheControlsWhereTheyWere")
def _(dice, args):
    before = [dice.in_client(c) for c in dice.controls]
    dice.xdotool("windowsize", "--sync", dice.window, "700", "500")
    wait_for(lambda: dice.geometry()[2:] == (700, 500), 5, "the window at 700x500")
    # The program has taken the new size once its own window reports it.
    wait_for(lambda: dice.extents(dice.form)[2:] == (700, 500), 5, "the form at 700x500")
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


def check_error_icon(dice, box):
    """The error icon: a red disc with a white cross, not the yellow of a
    warning or the blue of information and questions."""
    images = [c for c in descendants(box) if c.getRole() == dice.pyatspi.ROLE_IMAGE]
    check(len(images) == 1, f"the box holds {len(images)} images, one icon expected")
    data = pixels(dice, images[0])
    colours = {"red": 0, "white": 0, "yellow": 0, "blue": 0}
    for i in range(0, len(data), 4):
        b, g, r = data[i:i + 3]
        if r > 180 and g < 90 and b < 90:
            colours["red"] += 1
        elif r > 220 and g > 220 and b > 220:
            colours["white"] += 1
        elif r > 180 and g > 140 and b < 90:
            colours["yellow"] += 1
        elif b > 150 and r < 120:
            colours["blue"] += 1
    total = len(data) // 4
    check(colours["red"] > total // 3 and colours["white"] > total // 20 and
          colours["yellow"] + colours["blue"] < total // 50,
          f"the icon's colours are {colours} of {total} pixels: not the error icon")


@case("TimerFails.StartShowsTheErrorBoxAndTheProgramGoesOn", exe="timer-fails")
def _(dice, args):
    title = "Dicetimerfails"  # from the test build's file name, DiceTimerFails
    dice.focus_on(dice.die1, "Die1")
    dice.key("Return")
    box = wait_for(lambda: error_box(dice, title), 10, f"an error box titled {title!r}")
    labels = [c.name for c in descendants(box) if c.getRole() == dice.pyatspi.ROLE_LABEL]
    buttons = [c.name for c in descendants(box) if c.getRole() == dice.pyatspi.ROLE_PUSH_BUTTON]
    check("Not enough timers available." in labels, f"the box says {labels}")
    check(buttons == ["OK"], f"the box's buttons are {buttons}")
    check_error_icon(dice, box)
    dice.key("Return")
    wait_for(lambda: error_box(dice, title) is None, 10, "the error box to go")
    check(dice.texts() == ("Die1", "Die2"), f"texts {dice.texts()} after a failed start")
    dice.close()
    code = dice.exit_code()
    check(code == 0, f"exit code {code}:\n{dice.output()}")


# -- the drawn face, the tick and the screen --------------------------------

# After the first roll both boxes show 1, and the second roll's first tick
# deals 4 and 1: Die2 is dealt the face it shows, and what the user had done
# in it stays.
KEPT = [
    # name, keys in Die2 (which holds "1"), caret, selection
    ("TheCaret", ("Home",), 0, None),
    ("TheSelection", ("End", "shift+Home"), 0, (0, 1)),
]


def kept_case(name, keys, caret, selection):
    def body(dice, args):
        pairs = dice.roll_by_enter()
        check(pairs[-1:] == [(1, 1)], f"the first roll showed {pairs}")
        dice.click(dice.die2)
        dice.focus_on(dice.die2, "Die2")
        dice.key(*keys)
        wait_for(lambda: (dice.caret(dice.die2), dice.selection(dice.die2)) == (caret, selection),
                 5, f"caret {caret} and selection {selection} in Die2")
        dice.key("alt+s")
        wait_for(lambda: dice.text(dice.die1) == "4", 5, "the second roll's first tick")
        seen = (dice.caret(dice.die2), dice.selection(dice.die2))
        # The third tick deals Die2 a 4, 200 ms after the first.
        check(dice.text(dice.die2) == "1", "read too late: Die2 has changed")
        check(seen == (caret, selection),
              f"Die2's caret and selection went from {(caret, selection)} to {seen}")
    case(f"Roll.WritingTheFaceABoxShowsKeeps{name}")(body)


for row in KEPT:
    kept_case(*row)


@case("Roll.TheTicksComeAMedianOf100MsApart")
def _(dice, args):
    pairs = dice.roll_by_enter()
    check(pairs == FIRST_ROLL, f"the roll showed {pairs}")
    # A loaded machine delays single ticks and single reads, not the median.
    median = interval_median(dice.change_times) * 1000
    check(abs(median - 100) <= 10, f"median interval {median:.1f} ms, 100 expected")


def scaled(box, multiplier, divisor=13):
    """The layout's rounding: half away from zero."""
    return tuple((v * multiplier + divisor // 2) // divisor for v in box)


@case("Launch.At120DpiTheControlsScaleByTheTextHeightAndTheWindowKeepsItsSize", dpi=120)
def _(dice, args):
    check(dice.geometry() == FORM_BOX, f"window box {dice.geometry()}, expected {FORM_BOX}")
    height = dice.in_client(dice.label1)[3]  # laid out 13 high: the text height
    check(height > 13, f"text height {height} px at 120 dpi, as at 96: the dpi is ignored")
    for name, accessible in zip(LAYOUT, dice.controls):
        x, y, w, h = dice.in_client(accessible)
        lx, ly, lw, lh = want = scaled(LAYOUT[name], height)
        if name.startswith("Label"):
            check((x, y, h) == (lx, ly, lh) and w >= lw,
                  f"{name} at {(x, y, w, h)}, expected {want} (width at least)")
        else:
            check((x, y, w, h) == want, f"{name} at {(x, y, w, h)}, expected {want}")


# A screen's own scale factor scales the window and its contents alike, as the
# global one does: the controls keep their places and sizes in the window.
SCREEN_FACTORS = [
    # name, environment, the window's scale
    ("AScreenFactorOf2", dict(QT_SCREEN_SCALE_FACTORS="2"), 2),
    ("AScreenFactorOf2UnderAGlobalOneOf1Point25",
     dict(QT_SCREEN_SCALE_FACTORS="2", QT_SCALE_FACTOR="1.25"), 2.5),
]


def screen_factor_case(name, env, scale):
    def body(dice, args):
        x, y, w, h = dice.geometry()
        check(abs(w - FORM_BOX[2] * scale) <= scale and abs(h - FORM_BOX[3] * scale) <= scale,
              f"the window is {w}x{h}, {scale} times 457x325 expected")
        # The accessibility bus gives logical pixels or the screen's: the form's
        # own width says which.
        unit = dice.extents(dice.form)[2] / FORM_BOX[2]
        for name, accessible in zip(LAYOUT, dice.controls):
            seen = dice.in_client(accessible)
            want = tuple(round(v * unit) for v in LAYOUT[name])
            close = all(abs(a - b) <= unit for a, b in zip(seen, want))
            if name.startswith("Label"):
                close = all(abs(a - b) <= unit for i, (a, b) in enumerate(zip(seen, want))
                            if i != 2) and seen[2] >= want[2] - unit
            check(close, f"{name} at {seen}, expected {want} with the window scaled {scale} times")
    case(f"Launch.{name}ScalesTheControlsAndTheFontWithTheWindow", env=env)(body)


for row in SCREEN_FACTORS:
    screen_factor_case(*row)


# -- visible focus, and what a screen reader is told ------------------------

def pixels(dice, accessible):
    from Xlib import X, display
    connection = display.Display(dice.display.name)
    try:
        x, y, w, h = dice.extents(accessible)
        root = connection.screen().root
        return root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    finally:
        connection.close()


def ink_start(data, box, frame=3):
    """The first column, inside the frame, that holds a dark pixel: where a
    box's text begins."""
    _, _, w, h = box
    for column in range(frame, w - frame):
        for row in range(frame, h - frame):
            b, g, r = data[4 * (row * w + column):4 * (row * w + column) + 3]
            if r + g + b < 300:
                return column
    raise Failure("no text in the box")


@case("Focus.TabToStartDrawsAFocusIndicatorAndTabAwayTakesItOff")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    dice.key("Tab")
    dice.focus_on(dice.die2, "Die2")
    without = pixels(dice, dice.start)
    dice.key("Tab")
    dice.focus_on(dice.start, "Start")
    wait_for(lambda: pixels(dice, dice.start) != without, 3,
             "the button to look otherwise with the focus")
    dice.key("Tab")
    dice.focus_on(dice.die1, "Die1")
    wait_for(lambda: pixels(dice, dice.start) == without, 3,
             "the button to look as before without the focus")


@case("Accessibility.StartsPressActionHasTheKeyBindingAltS")
def _(dice, args):
    action = dice.start.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, f"Start's actions are {names}")
    binding = action.getKeyBinding(names.index("Press"))
    check(re.fullmatch(r"(<alt>|alt\+)s", binding.lower()),
          f"Press's key binding is {binding!r}, Alt+S expected")


# What a screen reader says when a roll ends: Orca, with its speech server
# off, still writes down in its debug log each utterance that it would speak.
SPOKEN = [
    # name, Tabs from Die1, the keys that roll
    ("EnterOnStart", 2, ("Return",)),
    ("AltSOnStart", 2, ("alt+s",)),
    ("EnterInDie1", 0, ("Return",)),
]
LAST_PAIR_SPOKEN = "Dice#1 1, Dice#2 1"  # the first roll ends on 1 and 1


class OrcaLog:
    """Orca's debug log as it writes it. Written to a file, it would sit in
    Orca's buffer until 8 KB had come; to a terminal Python writes each line
    at once, so the log goes to a pseudo-terminal that a thread reads."""

    def __init__(self):
        import threading
        import tty
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)  # lines as written, no carriage returns added
        self.path = os.ttyname(self.slave)
        self.data = bytearray()
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def text(self):
        with self.lock:
            return self.data.decode(errors="replace")

    def spoken(self):
        utterance = re.compile(r"SPEECH OUTPUT: '(.*?)' ?{")
        return [found.group(1) for found in map(utterance.search, self.text().splitlines())
                if found]

    def close(self):
        os.close(self.slave)
        os.close(self.master)


def start_orca(display, folder, log):
    """Orca on the display and the session's accessibility bus, its settings
    in folder, once it listens. Orca runs once per user, and --replace would
    kill any other (a user's own): while another runs, this one waits its turn."""
    out = os.path.join(folder, "orca.out")
    end = time.monotonic() + 60
    while True:
        with open(out, "w") as output:
            orca = subprocess.Popen(
                ["orca", "--disable", "speech", "--user-prefs", os.path.join(folder, "prefs"),
                 "--debug-file", log.path], env=dict(display.env(), HOME=folder), stdout=output,
                stderr=subprocess.STDOUT)

        def listening():
            if orca.poll() is not None:
                return "ended"
            return "ORCA: Starting registry" in log.text()
        try:
            state = wait_for(listening, 30, "Orca to listen")
        except BaseException:
            orca.kill()
            orca.wait()
            raise
        if state is True:
            return orca
        with open(out, errors="replace") as output:
            said = output.read()
        if "already running" not in said or time.monotonic() > end:
            raise Failure(f"Orca ended with {orca.returncode}: {said}")
        time.sleep(0.5)


def spoken_case(name, tabs, keys):
    def body(display, args):
        folder = tempfile.mkdtemp(prefix="dice-orca-")
        log = OrcaLog()
        orca = dice = None
        try:
            orca = start_orca(display, folder, log)
            dice = Dice(display, args.exe)
            dice.focus_on(dice.die1, "Die1")
            for _ in range(tabs):
                dice.key("Tab")
            dice.focus_on((dice.die1, dice.die2, dice.start)[tabs], "the control to press in")
            pairs = dice.roll_by(*keys)
            check(pairs == FIRST_ROLL, f"the roll showed {pairs}")
            wait_for(lambda: any(LAST_PAIR_SPOKEN in line for line in log.spoken()), 20,
                     f"Orca to say {LAST_PAIR_SPOKEN!r} (it said {log.spoken()})")
            time.sleep(1.0)  # anything said twice, or late
            said = [line for line in log.spoken() if "Dice#2" in line or "notification" in line]
            check(len(said) == 1 and LAST_PAIR_SPOKEN in said[0],
                  f"Orca said {said} of the pair, {LAST_PAIR_SPOKEN!r} once expected")
            check(dice.focused((dice.die1, dice.die2, dice.start)[tabs]), "the focus moved")
        finally:
            if dice:
                dice.stop()
            if orca:
                orca.terminate()
                try:
                    orca.wait(10)
                except subprocess.TimeoutExpired:
                    orca.kill()
                    orca.wait()
            log.close()
            shutil.rmtree(folder, ignore_errors=True)
    case(f"ScreenReader.AfterARollBy{name}OrcaSaysTheLastPairOnce", launch=False)(body)


for row in SPOKEN:
    spoken_case(*row)


# -- no display, no bus ------------------------------------------------------

NO_DISPLAY = [
    # name, environment, what the line names
    ("NoDisplayAtAll", dict(DISPLAY=None, WAYLAND_DISPLAY=None, QT_QPA_PLATFORM=None), "display"),
    ("ADisplayThatDoesNotExist", dict(DISPLAY=":4711", WAYLAND_DISPLAY=None, QT_QPA_PLATFORM=None),
     ":4711"),
    ("AnUnknownPlatform", dict(QT_QPA_PLATFORM="nosuchplatform"), "nosuchplatform"),
    ("OnlyAWaylandDisplayThatDoesNotExist",
     dict(DISPLAY=None, WAYLAND_DISPLAY="wayland-nonexistent", QT_QPA_PLATFORM=None),
     "'wayland-nonexistent'"),
]


def no_display_case(name, env, named):
    def body(display, args):
        log = tempfile.TemporaryFile()
        process = launch(args.exe, display, log, **env)
        try:
            code = process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise Failure("the program still runs 30 s after it was started")
        log.seek(0)
        lines = [line for line in log.read().decode(errors="replace").splitlines() if line.strip()]
        check(code == 1, f"exit code {code}, 1 expected; it said {lines}")
        check(len(lines) == 1 and named in lines[0],
              f"it said {lines}, one line naming {named!r} expected")
    case(f"NoDisplay.{name}SaysSoOnOneLineAndExitsWithCode1", launch=False)(body)


for row in NO_DISPLAY:
    no_display_case(*row)


def single_line_exit(process, log):
    """The exit code and the lines said by a program that must end by itself."""
    try:
        code = process.wait(30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure("the program still runs 30 s after it was started")
    return code, lines_of(log)


@case("NoDisplay.AnEightBitDisplaySaysItCannotBeUsedOnOneLineAndExitsWithCode1",
      launch=False, screen="800x600", depth=8)
def _(display, args):
    log = tempfile.TemporaryFile()
    code, lines = single_line_exit(launch(args.exe, display, log), log)
    check(code == 1, f"exit code {code}, 1 expected; it said {lines}")
    check(len(lines) == 1 and f"'{display.name}'" in lines[0] and "8-bit" in lines[0],
          f"it said {lines}, one line naming the display and its 8-bit colour expected")


# A Wayland display that is there, without the toolkit's Wayland platform (a
# copy of the program whose qt.conf names an empty plugin folder), whether
# the user chose Wayland or the program did.
WAYLAND_MISSING = [
    # name, environment beside WAYLAND_DISPLAY
    ("OnlyAWaylandDisplay", dict(DISPLAY=None, QT_QPA_PLATFORM=None)),
    ("WaylandChosen", dict(QT_QPA_PLATFORM="wayland")),
]


def wayland_missing_case(name, env):
    def body(display, args):
        weston, socket = start_weston()
        folder = tempfile.mkdtemp(prefix="dice-noplugin-")
        try:
            copy = os.path.join(folder, os.path.basename(args.exe))
            shutil.copy(args.exe, copy)
            os.mkdir(os.path.join(folder, "plugins"))
            with open(os.path.join(folder, "qt.conf"), "w") as conf:
                conf.write("[Paths]\nPlugins = plugins\n")
            log = tempfile.TemporaryFile()
            code, lines = single_line_exit(
                launch(copy, display, log, WAYLAND_DISPLAY=socket, **env), log)
            check(code == 1, f"exit code {code}, 1 expected; it said {lines}")
            check(len(lines) == 1 and "Wayland support is missing" in lines[0]
                  and "qt6-wayland" in lines[0],
                  f"it said {lines}, one line that Wayland support is missing and its package")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
            weston.terminate()
            weston.wait()
    case(f"NoDisplay.{name}WithoutTheWaylandPluginSaysWhatToInstall", launch=False)(body)


for row in WAYLAND_MISSING:
    wayland_missing_case(*row)


@case("NoBus.WithoutASessionBusItStartsNoneWritesNothingAndLeavesNothing", launch=False)
def _(display, args):
    home = tempfile.mkdtemp(prefix="dice-home-")
    log = tempfile.TemporaryFile()
    # What names this display already (a stray client of an earlier server
    # that had its number) is not the program's.
    before = set(processes_with("DISPLAY", display.name))
    process = launch(args.exe, display, log, HOME=home, DBUS_SESSION_BUS_ADDRESS=None,
                     QT_LINUX_ACCESSIBILITY_ALWAYS_ON=None)
    left = []
    try:
        def window():
            if process.poll() is not None:
                log.seek(0)
                raise Failure(f"the program exited with {process.returncode}:\n"
                              + log.read().decode(errors="replace"))
            found = subprocess.run(["xdotool", "search", "--name", "^Form1$"], env=display.env(),
                                   capture_output=True, text=True).stdout.split()
            return found[0] if found else None
        close_window(display.name, wait_for(window, 30, "the window Form1"))
        code = process.wait(20)
        left = [pid for pid in processes_with("DISPLAY", display.name)
                if pid != process.pid and pid not in before]
        written = [os.path.join(d, f) for d, dirs, files in os.walk(home) for f in dirs + files]
        log.seek(0)
        check(code == 0, f"exit code {code}:\n" + log.read().decode(errors="replace"))
        check(not written, f"it wrote {written}")
        check(not left, "it left processes behind: " + ", ".join(map(command_line, left)))
    finally:
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)


# -- under a window manager --------------------------------------------------

def frame_extents(dice):
    out = subprocess.run(["xprop", "-id", dice.window, "_NET_FRAME_EXTENTS"], env=dice.x_env(),
                         capture_output=True, text=True).stdout
    found = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
    return tuple(int(v) for v in found.groups()) if found else None


def outer(dice):
    """The window's frame as the user sees it: its client area and the
    frame extents that the manager drew around it."""
    extents = frame_extents(dice)
    if extents is None:
        return None
    left, right, top, bottom = extents
    x, y, w, h = dice.geometry()
    return x - left, y - top, w + left + right, h + top + bottom


def states(dice):
    out = subprocess.run(["xprop", "-id", dice.window, "_NET_WM_STATE"], env=dice.x_env(),
                         capture_output=True, text=True).stdout
    return set(re.findall(r"_NET_WM_STATE_(\w+)", out))


def wmctrl(dice, *args):
    subprocess.run(["wmctrl", "-i", "-r", dice.window, *args], env=dice.x_env(), check=True)


def stays(dice, what, seconds=0.5):
    """Whether what() keeps its value for seconds: a program that fights
    the manager undoes its change within milliseconds."""
    first = what()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        now = what()
        if now != first:
            raise Failure(f"it went from {first} to {now}")
        time.sleep(0.01)
    return first


def wait_outer(dice, box, what):
    wait_for(lambda: outer(dice) == box, 10, f"{what} ({box}; it is at {outer(dice)})")


SCREEN = (0, 0, 1280, 1024)


@case("WindowManager.LaunchPlacesTheFrameAt200x104Sized457x325", wm=True)
def _(dice, args):
    wait_outer(dice, FORM_BOX, "the frame where the form says")
    stays(dice, lambda: outer(dice))


STATES = [
    # name, wmctrl's state, _NET_WM_STATE's, the frame while in it
    ("Maximize", "maximized_vert,maximized_horz", {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, SCREEN),
    ("Fullscreen", "fullscreen", {"FULLSCREEN"}, SCREEN),
]


def state_case(name, wm_state, net_state, box):
    def body(dice, args):
        wait_outer(dice, FORM_BOX, "the frame where the form says")
        wmctrl(dice, "-b", "add," + wm_state)
        wait_for(lambda: net_state <= states(dice) and outer(dice) == box, 10,
                 f"{name.lower()}d to {box} (it is {states(dice)} at {outer(dice)})")
        stays(dice, lambda: (net_state <= states(dice), outer(dice)))
        wmctrl(dice, "-b", "remove," + wm_state)
        wait_outer(dice, FORM_BOX, "the frame back where it was")
        check(not net_state & states(dice), f"still {states(dice)}")
        stays(dice, lambda: outer(dice))
    case(f"WindowManager.{name}AndBackReturnsTheFrameTo200x104Sized457x325", wm=True)(body)


for row in STATES:
    state_case(*row)


@case("WindowManager.AMoveAndAResizeByTheManagerStay", wm=True)
def _(dice, args):
    wait_outer(dice, FORM_BOX, "the frame where the form says")
    before = [dice.in_client(c) for c in dice.controls]
    # The program's window keeps its place as the frame comes and goes
    # (static gravity), so the manager moves its client area to 300,250.
    wmctrl(dice, "-e", "0,300,250,-1,-1")
    wait_for(lambda: dice.geometry()[:2] == (300, 250), 10,
             f"the window at 300,250 ({dice.geometry()})")
    stays(dice, lambda: dice.geometry())
    wmctrl(dice, "-e", "0,-1,-1,600,450")
    wait_for(lambda: dice.geometry() == (300, 250, 600, 450), 10,
             f"the window sized 600x450 ({dice.geometry()})")
    stays(dice, lambda: dice.geometry())
    wait_for(lambda: dice.extents(dice.form)[2:] == (600, 450), 5, "the form at 600x450")
    after = [dice.in_client(c) for c in dice.controls]
    check(after == before, f"controls moved from {before} to {after}")


def close_by_manager(dice, rolling):
    wait_outer(dice, FORM_BOX, "the frame where the form says")
    if rolling:
        dice.focus_on(dice.die1, "Die1")
        dice.key("Return")
        check(dice.rolls_within(2.0), "no roll started")
    subprocess.run(["wmctrl", "-i", "-c", dice.window], env=dice.x_env(), check=True)
    code = dice.exit_code()
    check(code == 0, f"exit code {code}:\n{dice.output()}")


@case("WindowManager.ClosingThroughTheManagerEndsTheProgramWithCode0", wm=True)
def _(dice, args):
    close_by_manager(dice, rolling=False)


@case("WindowManager.ClosingThroughTheManagerDuringARollEndsTheProgramWithCode0", wm=True)
def _(dice, args):
    close_by_manager(dice, rolling=True)


@case("WindowManager.TabDie1Die2StartUnderTheManager", wm=True)
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    for target, name in ((dice.die2, "Die2"), (dice.start, "Start"), (dice.die1, "Die1")):
        dice.key("Tab")
        dice.focus_on(target, name)
    dice.key("Return")
    check(dice.rolls_within(2.0), "no roll started")


# -- on Wayland ----------------------------------------------------------------

def start_weston():
    """A headless Weston on a socket of its own in the runtime folder: the
    compositor, its socket's name and its log."""
    runtime = os.environ["XDG_RUNTIME_DIR"]
    socket = f"dice-e2e-{os.getpid()}"
    log = tempfile.TemporaryFile()
    weston = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", f"--socket={socket}", "--idle-time=0",
         "--no-config"], stdout=log, stderr=subprocess.STDOUT)

    def listening():
        if weston.poll() is not None:
            log.seek(0)
            raise Failure(f"Weston ended with {weston.returncode}:\n"
                          + log.read().decode(errors="replace"))
        return os.path.exists(os.path.join(runtime, socket))
    try:
        wait_for(listening, 20, "Weston's socket")
    except BaseException:
        weston.kill()
        weston.wait()
        raise
    return weston, socket


def launch_on_wayland(args, display, socket, output):
    """The program on the compositor, and its form once on the accessibility bus."""
    import pyatspi
    program = launch(args.exe, display, output, DISPLAY=None, WAYLAND_DISPLAY=socket,
                     QT_QPA_PLATFORM="wayland")

    def app():
        if program.poll() is not None:
            output.seek(0)
            raise Failure(f"the program exited with {program.returncode}:\n"
                          + output.read().decode(errors="replace"))
        for found in pyatspi.Registry.getDesktop(0):
            if found is not None and found.get_process_id() == program.pid:
                return found
        return None
    try:
        found = wait_for(app, 30, "the program on the accessibility bus")
        form = wait_for(lambda: Dice._child(found, "Form1"), 30, "the window Form1")
        roles = lambda: sorted(c.getRoleName() for c in form if c is not None)
        wait_for(lambda: len(roles()) == 5, 10, f"the form's five controls ({roles()})")
    except BaseException:
        program.kill()
        program.wait()
        raise
    return program, form


@case("Wayland.OnAHeadlessWestonItShowsItsFormAndRollsByItsAccessiblePress", launch=False)
def _(display, args):
    import pyatspi
    weston, socket = start_weston()
    program = None
    try:
        program, form = launch_on_wayland(args, display, socket, tempfile.TemporaryFile())
        controls = {c.getRoleName(): c for c in form if c is not None}
        check(sorted(c.name for c in form if c is not None) ==
              ["Dice#1", "Dice#1", "Dice#2", "Dice#2", "Start"],
              f"the controls are named {[c.name for c in form if c is not None]}")
        boxes = [c for c in form if c is not None and c.getRole() == pyatspi.ROLE_TEXT]
        before = [Dice.text(b) for b in boxes]
        start = controls["push button"]
        action = start.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
        wait_for(lambda: [Dice.text(b) for b in boxes] != before, 5, "a roll")
        check(program.poll() is None, "the program ended")
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        weston.terminate()
        weston.wait()


@case("DisplayLost.TheWaylandCompositorEndsExitsWithCode1AndSaysSoOnOneLine", launch=False)
def _(display, args):
    weston, socket = start_weston()
    program = None
    try:
        output = tempfile.TemporaryFile()
        program, _ = launch_on_wayland(args, display, socket, output)
        weston.terminate()
        weston.wait()
        code = program.wait(20)
        lines = lines_of(output)
        check(code == 1, f"exit code {code}, 1 expected; it said {lines}")
        want = gone_line(args.exe, socket)
        check(lines == [want], f"it said {lines}, {[want]} expected")
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        if weston.poll() is None:
            weston.terminate()
            weston.wait()


# The error box's title, from the program's file name: the first character
# as it is, whole, the other letters in lower case, whatever their script.
TITLES = [
    # name, file name, title
    ("UpperCaseUmlauts", "WÜRFEL SPIEL", "Würfel spiel"),
    ("AnUmlautFirstStaysWhole", "ÄPFEL.bin", "Äpfel"),
    ("Greek", "ΖΑΡΙΑ", "Ζαρια"),
    ("Cyrillic", "КОСТИ", "Кости"),
    ("AFourByteFirstCharacter", "🎲DICE", "🎲dice"),
]


def title_case(name, file_name, title):
    def body(display, args):
        folder = tempfile.mkdtemp(prefix="dice-title-")
        dice = None
        try:
            copy = os.path.join(folder, file_name)
            shutil.copy(args.timer_fails, copy)
            dice = Dice(display, copy)
            dice.focus_on(dice.die1, "Die1")
            dice.key("Return")
            wait_for(lambda: error_box(dice, title), 10, f"an error box titled {title!r} "
                     f"(the program's boxes: {[c.name for c in dice.app if c is not None]})")
        finally:
            if dice:
                dice.stop()
            shutil.rmtree(folder, ignore_errors=True)
    case(f"Title.{name}", launch=False)(body)


for row in TITLES:
    title_case(*row)


# -- the desktop going wrong ---------------------------------------------------

def lines_of(log):
    log.seek(0)
    return [line for line in log.read().decode(errors="replace").splitlines() if line.strip()]


def gone_line(exe, display_name):
    return f"{os.path.basename(exe)}: the display '{display_name}' went away"


def kill_client(display_name, window):
    """What xkill and a window manager's Kill do: the server drops the
    window's connection."""
    from Xlib import display
    from Xlib.protocol import request
    connection = display.Display(display_name)
    request.KillClient(display=connection.display, resource=int(window))
    connection.sync()
    connection.close()


# How the display goes under the running program, and whether it is rolling.
DISPLAY_LOST = [
    # name, how, rolling
    ("TheServerEndsWhileItIsIdle", "server", False),
    ("TheServerEndsDuringARoll", "server", True),
    ("XKillClientOnItsWindow", "kill", False),
]


def display_lost_case(name, how, rolling):
    def body(dice, args):
        if rolling:
            dice.focus_on(dice.die1, "Die1")
            dice.key("Return")
            check(dice.rolls_within(2.0), "no roll started")
        if how == "server":
            dice.display.server.terminate()
            dice.display.server.wait()
        else:
            kill_client(dice.display.name, dice.window)
        code = dice.exit_code()
        lines = lines_of(dice.log)
        check(code == 1, f"exit code {code}, 1 expected; it said {lines}")
        want = gone_line(args.exe, dice.display.name)
        check(lines == [want], f"it said {lines}, {[want]} expected")
    case(f"DisplayLost.{name}ExitsWithCode1AndSaysSoOnOneLine")(body)


for row in DISPLAY_LOST:
    display_lost_case(*row)


# Alt and the physical S key (key code 39; Alt_L is 64), and S on Start, under
# layouts whose S key types no Latin letter, with a Latin one beside them or not.
S_KEY, ALT_KEY = 39, 64
LAYOUTS = [
    # name, setxkbmap's layout
    ("RussianBesideUS", "ru,us"),
    ("RussianAlone", "ru"),
    ("GreekAlone", "gr"),
    ("HebrewAlone", "il"),
]
PHYSICAL_KEYS = [
    # name, Tabs from Die1, key codes
    ("AltAndThePhysicalSInDie1StartsARoll", 0, (ALT_KEY, S_KEY)),
    ("ThePhysicalSOnStartStartsARoll", 2, (S_KEY,)),
]


def layout_case(layout_name, layout, key_name, tabs, codes):
    def body(dice, args):
        dice.focus_on(dice.die1, "Die1")
        for _ in range(tabs):
            dice.key("Tab")
        dice.focus_on((dice.die1, dice.die2, dice.start)[tabs], "the control to press in")
        dice.press_codes(*codes)
        check(dice.rolls_within(2.0), "no roll started")
    case(f"Keyboard.{layout_name}.{key_name}", layout=layout)(body)


for layout_row in LAYOUTS:
    for key_row in PHYSICAL_KEYS:
        layout_case(*layout_row, *key_row)


@case("Keyboard.RussianAlone.ThePhysicalSInDie1TypesItsLetterAndStartsNothing", layout="ru")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    dice.press_codes(S_KEY)
    check(not dice.rolls_within(0.8), "a roll started")
    check(dice.texts() == ("\u044b", "Die2"), f"texts {dice.texts()}, the letter typed expected")


# AltGr (the right Alt, key code 108) with the physical S on a focused Start:
# a chord that types a letter of its own, which is not the key's bare S,
# whether that letter is Latin (ś) or not (ӹ).
ALTGR_KEY = 108
ALTGR_LAYOUTS = [
    # name, setxkbmap's layout
    ("Polish", "pl"),
    ("Mari", "ru(chm)"),
]


def altgr_case(name, layout):
    def body(dice, args):
        dice.focus_on(dice.die1, "Die1")
        dice.key("Tab", "Tab")
        dice.focus_on(dice.start, "Start")
        dice.press_codes(ALTGR_KEY, S_KEY)
        check(not dice.rolls_within(0.8), "a roll started")
        check(dice.process.poll() is None, "the program ended")
    case(f"Keyboard.{name}.AltGrAndThePhysicalSOnStartStartsNothing", layout=layout)(body)


for row in ALTGR_LAYOUTS:
    altgr_case(*row)


MAKING = ("mkdir,mkdirat,creat,open,openat,rename,renameat,renameat2,link,linkat,symlink,"
          "symlinkat,mknod,mknodat")


def strace_launch(exe, display, log, trace, calls=MAKING, **env):
    """The program under strace, which writes down its calls of these
    kinds (by default every one that can make a file or a folder), those
    that succeeded or not."""
    # The leak check at exit does not work under ptrace: the other cases make it.
    environment = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    for name, value in env.items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return subprocess.Popen(["strace", "-f", "-qq", "-o", trace, "-e", f"trace={calls}", exe],
                            env=environment, stdout=log, stderr=subprocess.STDOUT)


def made(trace):
    """The calls of a trace that made something: open and creat only with
    O_CREAT."""
    found = []
    with open(trace, errors="replace") as lines:
        for line in lines:
            call = re.match(r"(?:\d+\s+)?(\w+)\(", line)
            if not call:
                continue
            if call.group(1) in ("open", "openat") and "O_CREAT" not in line:
                continue
            if re.search(r"= -1 ", line):
                continue  # it failed: nothing made
            found.append(line.strip())
    return found


def window_of(process, display, log):
    if process.poll() is not None:
        raise Failure(f"the program exited with {process.returncode}:\n" + "\n".join(lines_of(log)))
    found = subprocess.run(["xdotool", "search", "--name", "^Form1$"], env=display.env(),
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


# The runtime folder that the program is given: none, one it may not use, one
# of its own that others may enter, one that is not there.
RUNTIME = [
    # name, XDG_RUNTIME_DIR (None: unset; "other": someone else's; "missing"; "open":
    # the user's own with mode 0755)
    ("Unset", None),
    ("SomeoneElses", "other"),
    ("Missing", "missing"),
    ("OwnButOpenToOthers", "open"),
]


def runtime_case(name, runtime):
    def body(display, args):
        scratch = tempfile.mkdtemp(prefix="dice-runtime-")
        try:
            temporary = os.path.join(scratch, "tmp")  # where the toolkit would make one
            os.mkdir(temporary)
            value = runtime
            if runtime == "other":
                value = os.path.join(scratch, "other")
                os.mkdir(value, 0o755)
                os.chown(value, 65534, 65534)
            elif runtime == "missing":
                value = os.path.join(scratch, "missing")
            elif runtime == "open":
                value = os.path.join(scratch, "open")
                os.mkdir(value)
                os.chmod(value, 0o755)  # the toolkit takes only 0700
            trace = os.path.join(scratch, "trace")
            log = tempfile.TemporaryFile()
            process = strace_launch(args.exe, display, log, trace, XDG_RUNTIME_DIR=value,
                                    TMPDIR=temporary)
            try:
                close_window(display.name, wait_for(lambda: window_of(process, display, log), 60,
                                                    "the window Form1"))
                code = process.wait(30)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            lines = lines_of(log)
            check(code == 0, f"exit code {code}: {lines}")
            check(not lines, f"it said {lines}, nothing expected")
            check(not os.listdir(temporary), f"it made {os.listdir(temporary)} in TMPDIR")
            check(runtime != "missing" or not os.path.exists(value), "it made the missing folder")
            check(not made(trace), "it made files or folders:\n" + "\n".join(made(trace)))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    case(f"RuntimeFolder.{name}MakesNothingAndSaysNothing", launch=False)(body)


for row in RUNTIME:
    runtime_case(*row)


# Session managers that fail: one that takes the connection and never answers,
# one that refuses it. The program needs none.
SESSION_MANAGERS = ["NeverAnswers", "Refuses"]


def session_case(name):
    def body(display, args):
        import socket
        scratch = tempfile.mkdtemp(prefix="dice-sm-")
        listener = None
        try:
            trace = os.path.join(scratch, "trace")

            def time_to_window(**env):
                # Both launches under strace, which slows them alike.
                log = tempfile.TemporaryFile()
                began = time.monotonic()
                process = strace_launch(args.exe, display, log, trace, calls="connect", **env)
                try:
                    window = wait_for(lambda: window_of(process, display, log), 60,
                                      "the window Form1")
                    took = time.monotonic() - began
                    close_window(display.name, window)
                    code = process.wait(30)
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                check(code == 0, f"exit code {code}: {lines_of(log)}")
                return took

            usual = time_to_window(SESSION_MANAGER=None)
            if name == "NeverAnswers":
                path = os.path.join(scratch, "manager")
                listener = socket.socket(socket.AF_UNIX)
                listener.bind(path)
                listener.listen(8)  # connections wait in the backlog, unanswered
                address = f"local/{socket.gethostname()}:{path}"
            else:
                listener = socket.socket()  # bound, not listening: refused
                listener.bind(("127.0.0.1", 0))
                address = f"tcp/127.0.0.1:{listener.getsockname()[1]}"
            took = time_to_window(SESSION_MANAGER=address)
            # It never tries the manager's address; and the window comes as
            # it does without one (a refusal cost 6 s of retries), within
            # what a loaded machine makes of two launches.
            with open(trace, errors="replace") as calls:
                tried = [line.strip() for line in calls
                         if (path if name == "NeverAnswers" else
                             f"sin_port=htons({listener.getsockname()[1]})") in line]
            check(not tried, "it tried the session manager:\n" + "\n".join(tried))
            check(took < usual * 2 + 5, f"the window came after {took:.1f} s, "
                  f"{usual:.1f} s without a session manager")
        finally:
            if listener:
                listener.close()
            shutil.rmtree(scratch, ignore_errors=True)
    case(f"SessionManager.OneThat{name}DelaysNotTheWindow", launch=False)(body)


for row in SESSION_MANAGERS:
    session_case(row)


# Several monitors: the frame goes 200,104 from the primary one's corner.
@case("Monitors.WithThePrimaryRightOfASmallOneAt0x0TheFrameIs200x104FromItsCorner",
      screen="2560x1080", monitors=[("small", "640/169x480/127+0+0", "none"),
                                    ("*primary", "1920/508x1080/286+640+0", "screen")])
def _(dice, args):
    want = (840, 104, 457, 325)
    wait_for(lambda: dice.geometry() == want, 10, f"the window at {want} ({dice.geometry()})")


@case("Monitors.WithThePrimaryRightOfASmallOneUnderAManagerTheFrameIs200x104FromItsCorner",
      wm=True, screen="2560x1080", monitors=[("small", "640/169x480/127+0+0", "none"),
                                             ("*primary", "1920/508x1080/286+640+0", "screen")])
def _(dice, args):
    wait_outer(dice, (840, 104, 457, 325), "the frame 200,104 from the primary monitor's corner")
    stays(dice, lambda: outer(dice))


# A screen too small for the frame at 200,104: it moves in, and is never
# larger than the screen.
SMALL_SCREENS = [
    # name, screen, the frame
    ("640x480MovesTheFrameInTo183x104", "640x480", (183, 104, 457, 325)),
    ("400x300MakesTheFrameTheScreensSize", "400x300", (0, 0, 400, 300)),
]


def small_screen_case(name, screen, box):
    def body(dice, args):
        wait_outer(dice, box, "the frame inside the screen")
        stays(dice, lambda: outer(dice))
    case(f"SmallScreen.{name}", wm=True, screen=screen)(body)


for row in SMALL_SCREENS:
    small_screen_case(*row)


def framed(dice):
    """Whether a window manager's frame holds the window: its parent is not the root."""
    from Xlib import display
    connection = display.Display(dice.display.name)
    try:
        tree = connection.create_resource_object("window", int(dice.window)).query_tree()
        return tree.parent != tree.root
    finally:
        connection.close()


@case("WindowManager.AWindowMovedByTheUserStaysThereAsTheManagerRestartsAndChangesTheme",
      wm=True)
def _(dice, args):
    wait_outer(dice, FORM_BOX, "the frame where the form says")
    wmctrl(dice, "-e", "0,300,250,-1,-1")
    wait_for(lambda: dice.geometry()[:2] == (300, 250), 10,
             f"the window at 300,250 ({dice.geometry()})")
    moved = stays(dice, lambda: outer(dice))
    # Without a manager the frame goes, and a new one brings its own.
    dice.display.stop_manager()
    wait_for(lambda: not framed(dice), 10, "the frame to go")
    stays(dice, lambda: dice.geometry())
    check(dice.geometry()[:2] == (300, 250), f"without a frame the window went to {dice.geometry()}")
    with tempfile.NamedTemporaryFile("w", suffix=".xml") as config:
        def theme(name):
            config.seek(0)
            config.truncate()
            config.write('<openbox_config xmlns="http://openbox.org/3.4/rc">'
                         f'<theme><name>{name}</name></theme></openbox_config>')
            config.flush()
        theme("Clearlooks")
        dice.display.start_manager(config.name)
        wait_for(lambda: framed(dice) and frame_extents(dice), 10, "the new manager's frame")
        restarted = stays(dice, lambda: outer(dice), seconds=1.0)
        check(restarted == moved, f"the frame went from {moved} to {restarted} as the manager came")
        # Another theme: a frame of other sizes, which the manager puts
        # where the last one was.
        before = frame_extents(dice)
        theme("Artwiz-boxed")
        subprocess.run(["openbox", "--reconfigure"], env=dice.x_env(), check=True)
        wait_for(lambda: frame_extents(dice) not in (None, before), 10,
                 f"the other theme's frame (it was {before}, it is {frame_extents(dice)})")
        themed = stays(dice, lambda: outer(dice), seconds=1.0)
        # The manager fits the new frame around the window as it likes: by
        # no more than the frames differ.
        slack = sum(abs(a - b) for a, b in zip(before, frame_extents(dice)))
        check(abs(themed[0] - moved[0]) <= slack and abs(themed[1] - moved[1]) <= slack,
              f"the frame went from {moved} to {themed} with the theme")


# -- what the form looks like --------------------------------------------------

def dotted_edge(dice, accessible):
    """Whether the dotted rectangle lies 4 px inside the button's edge: its
    top row alternates between the text's colour and the face's."""
    data = pixels(dice, accessible)
    _, _, w, _ = dice.extents(accessible)
    row = [sum(data[4 * (4 * w + x):4 * (4 * w + x) + 3]) for x in range(6, w - 6)]
    dark = [value < 200 for value in row]
    dots = sum(dark)
    solid = any(a and b for a, b in zip(dark, dark[1:]))
    return dots >= len(row) // 4 and not solid


@case("Focus.TheDottedRectangleIsOnStartOnlyWhileStartHasTheFocus")
def _(dice, args):
    dice.focus_on(dice.die1, "Die1")
    check(not dotted_edge(dice, dice.start), "Start has the dotted rectangle while Die1 is focused")
    dice.key("Tab", "Tab")
    dice.focus_on(dice.start, "Start")
    wait_for(lambda: dotted_edge(dice, dice.start), 3, "the dotted rectangle on Start")
    dice.key("Tab")
    dice.focus_on(dice.die1, "Die1")
    wait_for(lambda: not dotted_edge(dice, dice.start), 3, "the dotted rectangle to go")


@case("Accessibility.TheFormIsAFrame")
def _(dice, args):
    role = dice.form.getRoleName()
    check(dice.form.getRole() == dice.pyatspi.ROLE_FRAME, f"the form's role is {role!r}, not frame")


@case("Accessibility.StartIsTheDefaultButton")
def _(dice, args):
    dice.start.clear_cache()
    check(dice.start.getState().contains(dice.pyatspi.STATE_IS_DEFAULT),
          f"Start's states are {dice.start.getState().getStates()}: not the default button")


def png_picture(path, side):
    """The side x side picture of a PNG, as ARGB rows from the top, as
    ImageMagick decodes it."""
    import struct
    result = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True)
    check(result.returncode == 0 and len(result.stdout) == 4 * side * side,
          f"convert {path}: {result.stderr.decode(errors='replace')}")
    pixels = [r << 16 | g << 8 | b | a << 24
              for r, g, b, a in struct.iter_unpack("4B", result.stdout)]
    return [pixels[row * side:(row + 1) * side] for row in range(side)]


def net_wm_icon(dice, side):
    from Xlib import Xatom, display
    connection = display.Display(dice.display.name)
    try:
        window = connection.create_resource_object("window", int(dice.window))
        prop = window.get_full_property(connection.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    finally:
        connection.close()
    values = list(prop.value) if prop else []
    at = 0
    while at + 2 <= len(values):
        w, h = values[at], values[at + 1]
        if w == side and h == side:
            flat = values[at + 2:at + 2 + w * h]
            return [[v & 0xFFFFFFFF for v in flat[r * w:(r + 1) * w]] for r in range(h)]
        at += 2 + w * h
    raise Failure(f"no {side} px picture in _NET_WM_ICON")


@case("Launch.TheWindowsIconIsTheProgramsPictureTheRightWayUp")
def _(dice, args):
    want = png_picture(args.icon, 32)
    seen = net_wm_icon(dice, 32)

    def alike(a, b):
        # The toolkit premultiplies partly transparent pixels on the way,
        # which rounds their colour; a transparent one has none.
        channels = [((a >> s) & 255, (b >> s) & 255) for s in (24, 16, 8, 0)]
        if channels[0] == (0, 0):
            return True
        tolerance = 0 if channels[0][1] == 255 else 255 // channels[0][1] + 1
        return all(abs(x - y) <= tolerance for x, y in channels)
    wrong = [r for r in range(32) if not all(alike(s, w) for s, w in zip(seen[r], want[r]))]
    check(not wrong, f"the window's 32 px icon differs from the picture in rows {wrong}")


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
    parser.add_argument("--icon", help="the window's 32 px picture that the program was built with")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    body, options = CASES.get(args.case, (None, None))
    if not body or not args.dice:
        parser.error("give --dice and one case of --list")
    if not os.environ.get("DICE_E2E_SESSION"):
        return in_own_session()
    args.exe = args.timer_fails if options["exe"] == "timer-fails" else args.dice
    display = Display(dpi=options["dpi"], wm=options["wm"], **options["display"])
    dice = None
    try:
        if options["launch"]:
            dice = Dice(display, args.exe, **options["env"])
            body(dice, args)
        else:
            body(display, args)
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
