"""What the native program's test scripts (tests/qt/e2e.py, tests/deb/)
share: their failure, waits, a private X display, the close that a window
manager sends, and the processes found by their environment. Standard
library, and python3-xlib for the close."""

import os
import subprocess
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


def start_xvfb(*options, env=None, log=None, screen="1280x1024", depth=24):
    """A private Xvfb on a display number that the server picks and names
    (-displayfd), so that parallel tests never race for one: the server and
    the display's name, ":N". Its standard error goes to log, if given, which
    a failure to start then quotes."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{screen}x{depth}", "-nolisten", "tcp",
         *options],
        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=log or subprocess.DEVNULL, env=env)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            os.close(read)
            said = ""
            if log:
                log.seek(0)
                said = ": " + log.read().decode(errors="replace")
            raise Failure("Xvfb ended before it named its display" + said)
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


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
