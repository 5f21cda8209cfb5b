#!/usr/bin/python3
"""Tests of the Debian package of the native program, one case per run:
    tests/deb/package.py --deb FILE --source DIR --build DIR CASE
    tests/deb/package.py --list

The package is the one that scripts/build-deb made in the build directory.
The cases that install it need root; without it they say so and skip.
"""

import argparse
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import (Failure, check, close_window, command_line, processes_with,  # noqa: E402
                     start_xvfb, wait_for)

SKIPPED = 77
LOCK_WAIT = ["-o", "DPkg::Lock::Timeout=120"]  # other installs on this machine


def run(*command, **options):
    options.setdefault("capture_output", True)
    options.setdefault("text", True)
    return subprocess.run(command, **options)


def unpack(deb, into):
    result = run("dpkg-deb", "-x", deb, into)
    check(result.returncode == 0, f"dpkg-deb -x: {result.stderr}")
    return into


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def ico_sizes(path):
    with open(path, "rb") as file:
        data = file.read()
    count = struct.unpack_from("<H", data, 4)[0]
    return sorted((data[6 + 16 * i] or 256) for i in range(count))


def desktop_entry(path):
    entry = {}
    with open(path) as file:
        for line in file:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep and not key.startswith("#"):
                entry[key] = value
    return entry


# ---------------------------------------------------------------------------
# What the binary's file says of its hardening.

FORTIFIABLE = {"memcpy", "memmove", "memset", "strcpy", "strncpy", "strcat", "strncat",
               "stpcpy", "sprintf", "snprintf", "vsprintf", "vsnprintf", "printf", "fprintf",
               "vprintf", "vfprintf", "dprintf", "vdprintf", "syslog", "vsyslog", "gets",
               "fgets", "read", "pread", "recv", "recvfrom", "getcwd", "realpath", "readlink",
               "wcscpy", "wmemcpy", "mbstowcs", "wcstombs", "ttyname_r"}
# With fortification on, the C library's headers send every call of these to
# its checking version, whatever the compiler knows of the buffers.
ALWAYS_FORTIFIED = {"printf", "fprintf", "vprintf", "vfprintf", "dprintf", "vdprintf",
                    "syslog", "vsyslog"}
# What C++ containers copy with: the sizes are known only at run time, so
# these calls stay plain in a fortified build too.
UNSIZED = {"memcpy", "memmove", "memset"}


def hardening(path):
    """Each property, read from the file, as (name, holds, what was seen)."""
    header = run("readelf", "-hlW", path).stdout
    dynamic = run("readelf", "-dW", path).stdout
    symbols = run("readelf", "--dyn-syms", "-W", path).stdout
    sections = run("readelf", "-SW", path).stdout
    imported = set()
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[6] == "UND":
            imported.add(fields[7].split("@")[0])
    checked = sorted(name for name in imported
                     if re.fullmatch(r"__\w+_chk", name) and name != "__stack_chk_fail")
    plain = set(imported & FORTIFIABLE)
    flags = set()
    for match in re.finditer(r"\(FLAGS(?:_1)?\)\s+(?:Flags:\s*)?(.*)", dynamic):
        flags.update(match.group(1).split())
    shown_flags = " ".join(sorted(flags)) or "none"
    kind = re.search(r"Type:\s+(\S+)", header).group(1)
    stack = re.search(r"GNU_STACK(?:\s+\S+){5}\s+(\S+)", header)
    relro = "GNU_RELRO" in header
    return [
        ("PIE", kind == "DYN" and "PIE" in flags, f"type {kind}, flags {shown_flags}"),
        ("full RELRO", relro and ("NOW" in flags or "BIND_NOW" in flags),
         f"{'GNU_RELRO' if relro else 'no GNU_RELRO'}, flags {shown_flags}"),
        ("BIND_NOW", "BIND_NOW" in flags, f"flags {shown_flags}"),
        ("stack protector", "__stack_chk_fail" in imported,
         f"__stack_chk_fail {'imported' if '__stack_chk_fail' in imported else 'missing'}"),
        ("fortified calls", not plain & ALWAYS_FORTIFIED and bool(checked or plain <= UNSIZED),
         f"checking calls {checked or 'none'}, plain {sorted(plain) or 'none'}"),
        ("no executable stack", stack is not None and "E" not in stack.group(1),
         f"GNU_STACK {stack.group(1) if stack else 'missing'}"),
        ("stripped", ".symtab" not in sections and ".debug_info" not in sections,
         "no symbol table" if ".symtab" not in sections else "a symbol table"),
        ("no RPATH", "RPATH" not in dynamic and "RUNPATH" not in dynamic,
         "none" if "RPATH" not in dynamic and "RUNPATH" not in dynamic else "set"),
    ]


def failed_properties(path):
    return {name: seen for name, holds, seen in hardening(path) if not holds}


# ---------------------------------------------------------------------------
# Cases

CASES = {}


def case(name):
    def register(body):
        CASES[name] = body
        return body
    return register


@case("Package.IsLintianClean")
def _(args):
    # Errors and warnings fail; the pedantic and informational tags are shown.
    result = run("lintian", "--fail-on", "error,warning", "--info", "--pedantic",
                 "--display-experimental", args.deb)
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    print("\n".join(tags) or "lintian: no tag")
    check(result.returncode == 0, f"lintian failed ({result.returncode}):\n"
          + result.stdout + result.stderr)


@case("Package.HoldsTheProgramItsEntryIconsMetadataManualAndCopyright")
def _(args):
    root = unpack(args.deb, tempfile.mkdtemp(prefix="dice-deb-"))
    try:
        files = sorted(os.path.relpath(os.path.join(d, f), root)
                       for d, _, names in os.walk(root) for f in names)
        sizes = ico_sizes(os.path.join(args.source, "shell/res/Dice.ico"))
        icons = [f"usr/share/icons/hicolor/{s}x{s}/apps/dice.png" for s in sizes]
        expected = sorted(["usr/games/dice", "usr/share/applications/dice.desktop",
                           "usr/share/doc/dice/changelog.gz", "usr/share/doc/dice/copyright",
                           "usr/share/man/man6/dice.6.gz",
                           "usr/share/metainfo/org.example.dice.metainfo.xml"] + icons)
        check(files == expected, "the package holds\n  " + "\n  ".join(files)
              + "\nexpected\n  " + "\n  ".join(expected))
        for size, icon in zip(sizes, icons):
            check(png_size(os.path.join(root, icon)) == (size, size),
                  f"{icon} is {png_size(os.path.join(root, icon))} px")

        # The entry and the metadata name what the package installs.
        entry_path = os.path.join(root, "usr/share/applications/dice.desktop")
        entry = desktop_entry(entry_path)
        check(entry.get("Exec", "").split()[0] == "dice", f"Exec={entry.get('Exec')}")
        check(entry.get("Icon") == "dice", f"Icon={entry.get('Icon')}")
        # The package's section, the entry's menu and the manual's section
        # all say what it is: a game.
        section = run("dpkg-deb", "-f", args.deb, "Section").stdout.strip()
        check(section == "games", f"the package's section is {section}")
        check("Game" in entry.get("Categories", "").split(";"),
              f"Categories={entry.get('Categories')}")
        result = run("desktop-file-validate", entry_path)
        check(result.returncode == 0 and not result.stdout.strip(),
              "desktop-file-validate:\n" + result.stdout + result.stderr)

        metainfo = os.path.join(root, "usr/share/metainfo/org.example.dice.metainfo.xml")
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        print(result.stdout.strip())
        check(result.returncode == 0 and not re.search(r"^[EWI]: ", result.stdout, re.M),
              "appstreamcli validate:\n" + result.stdout + result.stderr)
        component = ElementTree.parse(metainfo).getroot()
        check(component.findtext("id") + ".metainfo.xml" == os.path.basename(metainfo),
              f"the metadata's id {component.findtext('id')} is not its file's name")
        check(component.findtext("launchable[@type='desktop-id']") == "dice.desktop",
              "the metadata does not launch dice.desktop")
        check(component.findtext("provides/binary") == "dice", "the metadata provides no dice")
        check((component.findtext("screenshots/screenshot[@type='default']/caption") or "")
              .startswith("The window at launch"), "the launch screenshot has no caption")
        check(component.find("content_rating") is not None, "no content rating")

        # The manual says what the title of the error box is for this name.
        with gzip.open(os.path.join(root, "usr/share/man/man6/dice.6.gz"), "rt") as page:
            text = page.read()
        result = run("man", "--warnings", "-l", "-", input=text)
        check(result.returncode == 0 and not result.stderr.strip(),
              "man --warnings:\n" + result.stderr)
        shown = re.sub(r"\s+", " ", re.sub(r".\x08", "", result.stdout))
        check(re.search(r"for /usr/games/dice it is dice\.", shown), "the manual names no title")
        for section in ("KEYS", "EXIT STATUS"):
            check(section in shown, f"the manual has no {section}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


# Each fault that the check must see, in a small program built with or
# without the distribution's flags, and the property that it breaks.
FIXTURE = r"""
#include <stdio.h>
int main(int argc, char** argv) {
  char line[64];
  snprintf(line, sizeof line, "%s %d", argv[0], argc);
  printf("%s %d\n", line, argc);  /* not turned into puts */
  return 0;
}
"""
FIXTURE_BUILDS = [
    ("hardened", [], set()),
    ("not PIE", ["-no-pie", "-fno-pie"], {"PIE"}),
    ("lazy binding", ["-Wl,-z,lazy"], {"full RELRO", "BIND_NOW"}),
    ("no RELRO", ["-Wl,-z,norelro"], {"full RELRO"}),
    ("no stack protector", ["-fno-stack-protector"], {"stack protector"}),
    ("not fortified", ["-U_FORTIFY_SOURCE"], {"fortified calls"}),
    ("executable stack", ["-Wl,-z,execstack"], {"no executable stack"}),
    ("not stripped", ["keep symbols"], {"stripped"}),
]


def build_flags():
    env = dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all")
    flags = {}
    for name in ("CPPFLAGS", "CFLAGS", "LDFLAGS"):
        flags[name] = run("dpkg-buildflags", "--get", name, env=env).stdout.split()
    return flags


@case("Package.TheProgramIsHardened")
def _(args):
    # First the check itself, on programs that have each fault.
    flags = build_flags()
    work = tempfile.mkdtemp(prefix="dice-hardening-")
    try:
        source = os.path.join(work, "fixture.c")
        with open(source, "w") as file:
            file.write(FIXTURE)
        for name, extra, broken in FIXTURE_BUILDS:
            out = os.path.join(work, name.replace(" ", "-"))
            keep = "keep symbols" in extra
            extra = [flag for flag in extra if flag != "keep symbols"]
            command = ["gcc", *flags["CPPFLAGS"], *flags["CFLAGS"], *flags["LDFLAGS"], *extra,
                       source, "-o", out]
            result = run(*command)
            check(result.returncode == 0, " ".join(command) + "\n" + result.stderr)
            if not keep:
                run("strip", out, check=True)
            seen = failed_properties(out)
            check(set(seen) == broken, f"a program {name} fails {sorted(seen)}, "
                  f"expected {sorted(broken)}: {seen}")

        # Then the program as the package installs it.
        root = unpack(args.deb, os.path.join(work, "root"))
        for name, holds, seen in hardening(os.path.join(root, "usr/games/dice")):
            print(f"{'yes' if holds else 'NO '}  {name}: {seen}")
        seen = failed_properties(os.path.join(root, "usr/games/dice"))
        check(not seen, f"/usr/games/dice fails {seen}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def copy_of_sources(source, into):
    """The tree's files as git sees them (tracked, and new ones not ignored),
    at another path and with new file times."""
    listed = run("git", "-C", source, "ls-files", "-z", "--cached", "--others",
                 "--exclude-standard")
    check(listed.returncode == 0, "git ls-files: " + listed.stderr)
    for name in filter(None, listed.stdout.split("\0")):
        if name.split("/")[0] in ("tests", "bench", "docs") or not os.path.isfile(
                os.path.join(source, name)):
            continue
        os.makedirs(os.path.join(into, os.path.dirname(name)), exist_ok=True)
        shutil.copy(os.path.join(source, name), os.path.join(into, name))  # mode, not times


@case("Package.ASecondBuildGivesTheSameBytes")
def _(args):
    # Two builds of their own from copies of the same sources, at two paths
    # and with other file times: whatever the reused build directory was
    # built from before has no say. They run side by side, a job each.
    again = os.path.join(args.build, "again")
    shutil.rmtree(again, ignore_errors=True)
    with open(os.path.join(args.build, "source-date-epoch")) as file:
        epoch = file.read().strip()  # the first build's, whatever was committed since
    env = dict(os.environ, SOURCE_DATE_EPOCH=epoch, JOBS="1")
    builds = []
    for copy in ("one", "two"):
        copy_of_sources(args.source, os.path.join(again, copy, "src"))
        builds.append(subprocess.Popen(
            [os.path.join(again, copy, "src/scripts/build-deb"), os.path.join(again, copy, "build")],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
    debs = []
    for copy, build in zip(("one", "two"), builds):
        out, err = build.communicate()
        check(build.returncode == 0, f"the build in {again}/{copy} failed:\n" + err)
        debs.append(out.strip())
    first, second = debs
    with open(first, "rb") as a, open(second, "rb") as b:
        same = a.read() == b.read()
    if not same:
        report = []
        for what in (["-c"], ["-I"], ["--ctrl-tarfile"]):
            one = run("dpkg-deb", *what, first).stdout
            two = run("dpkg-deb", *what, second).stdout
            if one != two:
                report.append(f"dpkg-deb {what[0]} differs")
        sums = [run("sh", "-c", f"dpkg-deb -x {d} {again}/x{i} && cd {again}/x{i} && "
                    "find . -type f | LC_ALL=C sort | xargs md5sum").stdout
                for i, d in enumerate(debs)]
        report += [line for line in sums[1].splitlines() if line not in sums[0].splitlines()]
        raise Failure(f"{first} and {second} differ:\n" + "\n".join(report))
    shutil.rmtree(again, ignore_errors=True)
    print(f"{os.path.basename(second)}: byte for byte the same from two builds of their own")


@case("Install.BuildingTheProgramAloneBuildsWhatItsInstallNeeds")
def _(args):
    # As if the program's build came first: nothing drawn for it yet.
    shutil.rmtree(os.path.join(args.build, "shell/icons"), ignore_errors=True)
    result = run("cmake", "--build", args.build, "--target", "Dice")
    check(result.returncode == 0, "building Dice failed:\n" + result.stdout + result.stderr)
    prefix = tempfile.mkdtemp(prefix="dice-install-")
    try:
        result = run("cmake", "--install", args.build, "--prefix", prefix)
        check(result.returncode == 0, "cmake --install failed:\n" + result.stdout + result.stderr)
        sizes = ico_sizes(os.path.join(args.source, "shell/res/Dice.ico"))
        # The package's build keeps the program in games, as Debian does.
        for name in ["games/dice", "share/applications/dice.desktop", "share/man/man6/dice.6",
                     "share/metainfo/org.example.dice.metainfo.xml"] + [
                         f"share/icons/hicolor/{s}x{s}/apps/dice.png" for s in sizes]:
            check(os.path.isfile(os.path.join(prefix, name)), f"the install has no {name}")
    finally:
        shutil.rmtree(prefix)


# -- installing it on this machine -------------------------------------------

# Where an install could leave something: the whole system but the
# pseudo-filesystems, scratch space, homes and the work trees.
SNAPSHOT_SKIP = {"/proc", "/sys", "/dev", "/run", "/tmp", "/var/tmp", "/home", "/root", "/work",
                 "/mnt", "/media", "/lost+found"}
# What apt and dpkg keep of every transaction: logs, their own state and
# caches, and the caches that the triggers of the icon theme, the menu and
# the manual pages rebuild.
SNAPSHOT_VOLATILE = re.compile(r"^/var/(log|cache/apt|lib/apt|lib/dpkg/(triggers|updates))(/|$)"
                               r"|^/var/cache/(man|debconf)(/|$)"
                               r"|^/var/lib/dpkg/(status|available|lock|diversions)")


def snapshot(trees):
    """Every path on the system but the volatile ones and the work trees,
    where the other tests write while this one runs."""
    trees = {os.path.realpath(tree) for tree in trees if tree}
    paths = {"/"}
    for top in sorted(os.listdir("/")):
        top = "/" + top
        mounted = os.path.ismount(top) and top not in ("/usr", "/etc", "/var", "/opt")
        if top in SNAPSHOT_SKIP or top in trees or mounted:
            continue
        paths.add(top)
        if os.path.islink(top) or not os.path.isdir(top):
            continue
        for directory, subdirs, names in os.walk(top):
            subdirs[:] = [d for d in subdirs if os.path.join(directory, d) not in trees]
            for name in subdirs + names:
                path = os.path.join(directory, name)
                if not SNAPSHOT_VOLATILE.match(path):
                    paths.add(path)
    return paths


def installed(package):
    result = run("dpkg-query", "-W", "-f=${Status}", package)
    return result.returncode == 0 and result.stdout.endswith(" installed")


def other_packages():
    """Every package but ours, with its version and state."""
    listed = run("dpkg-query", "-W", "-f=${Package}:${Architecture} ${Version} ${Status}\n")
    return {line for line in listed.stdout.splitlines() if not line.startswith("dice:")}


def owned_by_other_package(path):
    result = run("dpkg-query", "-S", path)
    return result.returncode == 0 and not result.stdout.startswith("dice:")


class Session:
    """A private X display and session bus, with a mark in the environment of
    every process that starts in them."""

    def __init__(self, mark):
        self.mark = mark
        env = dict(os.environ, DICE_DEB_TEST=mark)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.server, name = start_xvfb(env=env)
        self.runtime = tempfile.mkdtemp(prefix="dice-deb-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(env, DISPLAY=name, XDG_RUNTIME_DIR=self.runtime)

    def start(self, command, path):
        """The desktop entry's command, as a launcher runs it on the user's
        PATH, in a bus of its own."""
        self.log = tempfile.TemporaryFile()
        return subprocess.Popen(["dbus-run-session", "--", *command],
                                env=dict(self.env, PATH=path),
                                stdout=self.log, stderr=subprocess.STDOUT)

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def x(self, *command):
        return run(*command, env=self.env)

    def close(self):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def user_path():
    """The PATH that a login gives an ordinary user, and so a desktop's
    launcher: root's, which these tests run with, has no /usr/games."""
    with open("/etc/login.defs") as file:
        for line in file:
            fields = line.split()
            if len(fields) == 2 and fields[0] == "ENV_PATH":
                return fields[1].removeprefix("PATH=")
    raise Failure("/etc/login.defs sets no ENV_PATH")


def try_installed_program(session):
    entry = desktop_entry("/usr/share/applications/dice.desktop")
    # The entry's command without its field codes, found on the user's PATH
    # as a launcher finds it.
    command = [word for word in entry["Exec"].split() if not re.fullmatch(r"%[fFuUik]", word)]
    path = user_path()
    found = shutil.which(command[0], path=path)
    check(found == "/usr/games/dice", f"{command[0]} on the PATH {path} is {found}")
    icon = entry["Icon"]
    check(all(os.path.isfile(f"/usr/share/icons/hicolor/{s}x{s}/apps/{icon}.png")
              for s in (16, 32, 48)), f"the theme has no icon {icon} at 16, 32 and 48 px")

    process = session.start(command, path)
    try:
        def find():
            if process.poll() is not None:
                raise Failure(f"dice exited with {process.returncode} at launch:\n"
                              + session.output())
            found = session.x("xdotool", "search", "--name", "^Form1$").stdout.split()
            return found[0] if found else None
        window = wait_for(find, 30, "the window Form1")
        icons = session.x("xprop", "-id", window, "_NET_WM_ICON").stdout
        sizes = set(re.findall(r"Icon \((\d+) x \1\)", icons))
        check({"16", "32", "48"} <= sizes, f"the window's icons are {sorted(sizes)} px")
        # How a desktop matches the window to its menu entry, and so its icon.
        classes = re.findall(r'"([^"]*)"', session.x("xprop", "-id", window, "WM_CLASS").stdout)
        check(entry.get("StartupWMClass") in classes,
              f"the window's class is {classes}, the entry's {entry.get('StartupWMClass')}")
        close_window(session.env["DISPLAY"], int(window, 0))
        try:
            code = process.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("dice still runs 20 s after its window was closed")
        check(code == 0, f"exit code {code}:\n{session.output()}")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
            process.wait()


@case("Install.InstallsRunsAndPurgesWithoutATrace")
def _(args):
    if os.geteuid() != 0:
        print("skipped: installing the package with apt-get needs root; run the tests as root "
              "to install, start and purge it on this machine")
        return SKIPPED
    if installed("dice"):
        # Left by an earlier run that was stopped: take it away first.
        result = run("apt-get", "purge", "-y", "-q", *LOCK_WAIT, "dice")
        check(result.returncode == 0, "apt-get purge of an earlier install:\n" + result.stderr)
    trees = [args.source, args.build, args.tests_build]
    before = snapshot(trees)
    others = other_packages()
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = run("apt-get", "install", "-y", "-q", "--no-install-recommends", *LOCK_WAIT,
                 os.path.abspath(args.deb), env=env)
    check(result.returncode == 0, "apt-get install:\n" + result.stdout + result.stderr)
    mark = f"{os.getpid()}-{time.monotonic_ns()}"
    session = None
    try:
        files = [os.path.normpath(path) for path in run("dpkg-query", "-L", "dice").stdout.split()]
        check("/usr/games/dice" in files, "dpkg lists no /usr/games/dice")
        page = run("man", "-w", "6", "dice")
        check(page.stdout.strip() == "/usr/share/man/man6/dice.6.gz",
              f"man -w 6 dice: {page.stdout.strip()} {page.stderr.strip()}")
        session = Session(mark)
        try_installed_program(session)
    finally:
        if session:
            session.close()
        purge = run("apt-get", "purge", "-y", "-q", *LOCK_WAIT, "dice", env=env)
    check(purge.returncode == 0, "apt-get purge:\n" + purge.stdout + purge.stderr)
    check(not installed("dice"), "dice is still installed after the purge")

    left = sorted(path for path in files if os.path.lexists(path) and path not in before)
    check(not left, "the purge left files it installed: " + ", ".join(left))
    after = snapshot(trees)
    # What another package owns is not ours, should another install on this
    # machine have come between.
    added = sorted(p for p in after - before if not owned_by_other_package(p))
    removed = sorted(p for p in before - after if not owned_by_other_package(p))
    if other_packages() != others and (added or removed):
        # Its maintainer scripts may have made files that no package owns.
        print("other packages changed meanwhile: the system's files are not compared; "
              f"new {added[:20]}, gone {removed[:20]}")
    else:
        check(not added and not removed,
              f"after the purge, new: {added[:20] or 'none'}; gone: {removed[:20] or 'none'}")
    processes = processes_with("DICE_DEB_TEST", mark)
    check(not processes, "processes left: " + "; ".join(f"{pid} {command_line(pid)}"
                                                         for pid in processes))
    print(f"installed {len(files)} paths, started and closed dice, purged: "
          f"{len(before)} paths on the system as before")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the cases' names")
    parser.add_argument("--deb", help="the package")
    parser.add_argument("--source", help="the source tree")
    parser.add_argument("--build", help="the package's build directory")
    parser.add_argument("--tests-build", help="the build directory of the tests")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    body = CASES.get(args.case)
    if not body or not (args.deb and args.source and args.build):
        parser.error("give --deb, --source, --build and one case of --list")
    try:
        result = body(args)
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}")
        return 1
    if result == SKIPPED:
        return SKIPPED
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
