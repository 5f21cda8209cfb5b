"""What the native program's test scripts (tests/linux/e2e/e2e.py, tests/linux/deb/)
share: their failure, waits, a private X display (started as the shell
scripts start theirs, by scripts/lib/xvfb.sh), the close that a window
manager sends, and the processes found by their environment. Standard
library, and python3-xlib for the close."""

import os
import shutil
import signal
import subprocess
import tempfile
import time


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


# The one way to start a private X server, shared with the shell scripts:
# it has the fixes that a busy machine needed (a server that names its
# display late, in two parts, or never).
XVFB_LIB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib",
                        "xvfb.sh")


class XServer:
    """A private Xvfb that scripts/lib/xvfb.sh started: a child of the shell
    that started it, not of this process, so it is waited for by its
    number."""

    def __init__(self, pid, folder):
        self.pid, self.folder = pid, folder

    def poll(self):
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError, IndexError):
            state = "gone"
        if state in ("Z", "X", "gone"):
            shutil.rmtree(self.folder, ignore_errors=True)
            return 0
        return None

    def _signal(self, number):
        try:
            os.kill(self.pid, number)
        except ProcessLookupError:
            pass

    def terminate(self):
        self._signal(signal.SIGTERM)

    def kill(self):
        self._signal(signal.SIGKILL)

    def wait(self, timeout=None):
        end = None if timeout is None else time.monotonic() + timeout
        while self.poll() is None:
            if end is not None and time.monotonic() > end:
                raise subprocess.TimeoutExpired(f"Xvfb {self.pid}", timeout)
            time.sleep(0.01)
        return 0


def start_xvfb(*options, env=None, log=None, screen="1280x1024", depth=24):
    """A private Xvfb on a display number that the server picks and names
    (scripts/lib/xvfb.sh), so that parallel tests never race for one: the
    server and the display's name, ":N". A failure to start says the
    server's own message, which goes to log too, if given."""
    folder = tempfile.mkdtemp(prefix="dice-xvfb.")
    script = '. "$1" && start_xvfb "$2" "${@:3}" && echo "$XVFB_PID $DISPLAY"'
    done = subprocess.run(["bash", "-c", script, "_", XVFB_LIB, folder, "-screen", "0",
                           f"{screen}x{depth}", *options],
                          env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if log and done.stderr:
        log.write(done.stderr.encode())
        log.flush()
    said = done.stdout.split()
    if done.returncode != 0 or len(said) != 2:
        shutil.rmtree(folder, ignore_errors=True)
        raise Failure("Xvfb did not start: " + (done.stderr.strip() or done.stdout.strip()))
    return XServer(int(said[0]), folder), said[1]


def close_window(display_name, window):
    """What a window manager does for the title bar's close button."""
    from Xlib import X, display, protocol
    connection = display.Display(display_name)
    target = connection.create_resource_object("window", int(window))
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=target, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    target.send_event(event, event_mask=X.NoEventMask)
    connection.sync()  # the server has it before the connection goes
    connection.close()


def processes_with(variable, value):
    """The processes whose environment sets variable to value."""
    entry = f"{variable}={value}".encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if entry in environ.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "(gone)"
