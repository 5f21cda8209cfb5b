"""What the package tests share: the packages that `make deb` built, and a
bare Debian 12 made once by debootstrap, copied for each run that installs
into it. Nothing here touches this machine's own packages.

Options (environment): DICE_SOURCE, the tree; DICE_DEB_DIR, where `make deb`
left the packages; DICE_TESTS_BUILD, a folder of the tests' own.
"""

import fcntl
import os
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness",
                                "python"))
from desktop import Failure  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("DICE_SOURCE", os.path.normpath(os.path.join(HERE, "..", "..", "..")))
MIRROR = "http://deb.debian.org/debian"


SKIPPED = 77  # what ctest takes for a skip
outcomes = []


def pytest_runtest_logreport(report):
    if report.when == "call" or report.outcome != "passed":
        outcomes.append(report.outcome)


def pytest_sessionfinish(session, exitstatus):
    if exitstatus == 0 and outcomes and all(outcome == "skipped" for outcome in outcomes):
        session.exitstatus = SKIPPED


def run(*command, **options):
    options.setdefault("capture_output", True)
    options.setdefault("text", True)
    return subprocess.run(command, **options)


def check(condition, message):
    if not condition:
        raise Failure(message)


@pytest.fixture(scope="session")
def source():
    return SOURCE


@pytest.fixture(scope="session")
def tests_build(tmp_path_factory):
    folder = os.environ.get("DICE_TESTS_BUILD")
    if folder:
        os.makedirs(folder, exist_ok=True)
        return folder
    return str(tmp_path_factory.mktemp("deb-tests"))


def version():
    return run("dpkg-parsechangelog", "-l", os.path.join(SOURCE, "debian/changelog"),
               "-S", "Version", check=True).stdout.strip()


def arch():
    return run("dpkg", "--print-architecture", check=True).stdout.strip()


def build_packages(into, jobs=2):
    """The source and binary packages, as `make deb` builds them."""
    result = run("make", "-C", SOURCE, "deb", f"DEB_DIR={into}", f"JOBS={jobs}")
    check(result.returncode == 0, f"make deb DEB_DIR={into} failed:\n{result.stdout}{result.stderr}")
    return {"changes": os.path.join(into, f"dice_{version()}_{arch()}.changes"),
            "deb": os.path.join(into, f"dice_{version()}_{arch()}.deb"),
            "dsc": os.path.join(into, f"dice_{version()}.dsc"),
            "tarball": os.path.join(into, f"dice_{version()}.tar.xz"),
            "dir": into}


@pytest.fixture(scope="session")
def packages():
    folder = os.environ.get("DICE_DEB_DIR")
    if not folder:
        pytest.skip("DICE_DEB_DIR names no folder of packages built by make deb")
    found = {"changes": os.path.join(folder, f"dice_{version()}_{arch()}.changes"),
             "deb": os.path.join(folder, f"dice_{version()}_{arch()}.deb"),
             "dsc": os.path.join(folder, f"dice_{version()}.dsc"),
             "tarball": os.path.join(folder, f"dice_{version()}.tar.xz"),
             "dir": folder}
    for path in found.values():
        check(os.path.exists(path), f"no {path}: run make deb DEB_DIR={folder} first")
    return found


# -- a bare Debian 12 --------------------------------------------------------

def bare_debian(cache):
    """build/debian-12: debootstrap's minimal Debian 12, made once, from the
    mirror that apt already uses here."""
    base = os.path.join(cache, "debian-12")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, "debian-12.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(base, ".made")):
            making = base + ".making"
            shutil.rmtree(making, ignore_errors=True)
            result = run("debootstrap", "--variant=minbase", "bookworm", making, MIRROR)
            check(result.returncode == 0, "debootstrap failed:\n" + result.stdout[-3000:]
                  + result.stderr[-3000:])
            open(os.path.join(making, ".made"), "w").close()
            shutil.rmtree(base, ignore_errors=True)
            os.rename(making, base)
    return base


class Chroot:
    """A copy of the bare Debian, with /proc and /dev/pts in a mount namespace
    of its own for each command, so that nothing stays mounted when a test stops."""

    def __init__(self, base, root, archives):
        self.root, self.archives = root, archives
        shutil.rmtree(root, ignore_errors=True)
        result = run("cp", "-a", base, root)
        check(result.returncode == 0, "copying the bare Debian failed: " + result.stderr)
        # The packages that earlier runs fetched, so that a run fetches only
        # what changed on the mirror.
        os.makedirs(archives, exist_ok=True)
        for name in os.listdir(archives):
            shutil.copy(os.path.join(archives, name),
                        os.path.join(root, "var/cache/apt/archives", name))

    def command(self, *command, env=None):
        environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
                       "DEBIAN_FRONTEND": "noninteractive", **(env or {})}
        settings = [f"{key}={value}" for key, value in environment.items()]
        return ["unshare", "--mount", "--propagation", "private", "--",
                "sh", "-c", 'mount -t proc proc "$0/proc" && '
                'mount -t devpts -o newinstance,ptmxmode=0666 devpts "$0/dev/pts" && '
                'exec chroot "$0" env -i "$@"',
                self.root, *settings, *command]

    def run(self, *command, env=None):
        return run(*self.command(*command, env=env))

    def keep_archives(self):
        folder = os.path.join(self.root, "var/cache/apt/archives")
        for name in os.listdir(folder):
            if name.endswith(".deb") and not os.path.exists(os.path.join(self.archives, name)):
                shutil.copy(os.path.join(folder, name), os.path.join(self.archives, name))

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


@pytest.fixture
def chroot(tests_build):
    base = bare_debian(os.path.join(SOURCE, "build"))
    root = Chroot(base, os.path.join(tests_build, "debian-12-run"),
                  os.path.join(SOURCE, "build", "debian-12-archives"))
    yield root
    root.remove()
