"""The Debian packages of the native program, checked with the
distribution's own tools, and installed, started and purged in a bare
Debian 12 of their own."""

import concurrent.futures
import glob
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import time
import xml.etree.ElementTree as ElementTree

import pytest

from conftest import build_packages, run
from desktop import Failure, check, close_window, command_line, processes_with, start_xvfb, wait_for


def unpack(deb, into):
    result = run("dpkg-deb", "-x", deb, into)
    check(result.returncode == 0, f"dpkg-deb -x: {result.stderr}")
    return into


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def icon_sizes(build):
    """The sizes of the program's icon that a build made, as icotool lists them."""
    found = glob.glob(os.path.join(build, "shell/icons/Dice.ico"))
    check(found, f"{build} holds no shell/icons/Dice.ico")
    listed = run("icotool", "-l", found[0])
    check(listed.returncode == 0, "icotool -l: " + listed.stderr)
    return sorted(int(size) for size in re.findall(r"--width=(\d+)", listed.stdout))


def desktop_entry(path):
    entry = {}
    with open(path) as file:
        for line in file:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep and not key.startswith("#"):
                entry[key] = value
    return entry


def test_lintian_has_nothing_to_say_of_the_source_and_binary_packages(packages):
    # The .changes brings the .dsc, its tarball and the .deb with it.
    result = run("lintian", "--fail-on", "error,warning", "--info", "--pedantic",
                 "--display-experimental", packages["changes"])
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPXO]: ", line)]
    check(result.returncode == 0 and not tags,
          f"lintian ({result.returncode}):\n" + result.stdout + result.stderr)
    checked = {os.path.basename(path)
               for path in run("dcmd", "--dsc", "--deb", packages["changes"]).stdout.split()}
    check({os.path.basename(packages["dsc"]), os.path.basename(packages["deb"])} <= checked,
          f"the .changes names {sorted(checked)}")


def test_the_source_package_says_how_it_is_built(packages):
    with open(packages["dsc"]) as file:
        dsc = file.read()
    check(re.search(r"^Format: 3\.0 \(native\)$", dsc, re.M), "the source is not 3.0 (native)")
    fields = {field: run("dpkg-deb", "-f", packages["deb"], field).stdout.strip()
              for field in ("Package", "Version", "Recommends", "Section")}
    check(fields == {"Package": "dice", "Version": "1.0.0", "Recommends": "qt6-wayland",
                     "Section": "games"}, f"the package's fields are {fields}")
    control = run("dpkg-source", "--print-format", packages["dir"] + "/dice")
    check(control.stdout.strip() == "3.0 (native)", "dpkg-source: " + control.stdout
          + control.stderr)


def test_the_package_holds_its_program_entry_icons_metadata_manual_and_copyright(
        packages, tmp_path):
    root = unpack(packages["deb"], str(tmp_path / "root"))
    listed = run("dpkg-deb", "--contents", packages["deb"]).stdout.splitlines()
    files = sorted(line.split()[-1].removeprefix("./") for line in listed
                   if not line.startswith("d"))
    sizes = icon_sizes(os.path.join(packages["dir"], "dice/obj-*"))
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
    # The package's section, the entry's menu and the manual's section all
    # say what it is: a game.
    section = run("dpkg-deb", "-f", packages["deb"], "Section").stdout.strip()
    check(section == "games", f"the package's section is {section}")
    check("Game" in entry.get("Categories", "").split(";"), f"Categories={entry.get('Categories')}")
    result = run("desktop-file-validate", entry_path)
    check(result.returncode == 0 and not result.stdout.strip(),
          "desktop-file-validate:\n" + result.stdout + result.stderr)

    metainfo = os.path.join(root, "usr/share/metainfo/org.example.dice.metainfo.xml")
    result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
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
    check(result.returncode == 0 and not result.stderr.strip(), "man --warnings:\n" + result.stderr)
    shown = re.sub(r"\s+", " ", re.sub(r".\x08", "", result.stdout))
    check(re.search(r"for /usr/games/dice it is dice\.", shown), "the manual names no title")
    for heading in ("KEYS", "EXIT STATUS"):
        check(heading in shown, f"the manual has no {heading}")


def test_the_releases_are_the_changelogs(packages, source, tmp_path):
    root = unpack(packages["deb"], str(tmp_path / "root"))
    component = ElementTree.parse(
        os.path.join(root, "usr/share/metainfo/org.example.dice.metainfo.xml")).getroot()
    shown = [(release.get("version"), release.get("date"),
              [item.text for item in release.iter("li")])
             for release in component.iter("release")]
    entries = run("dpkg-parsechangelog", "-l", os.path.join(source, "debian/changelog"),
                  "--all", "--format", "rfc822").stdout.split("\n\n")
    logged = []
    for entry in filter(str.strip, entries):
        fields = dict(re.findall(r"^(Version|Timestamp): (.*)$", entry, re.M))
        changes = entry.split("\nChanges:\n", 1)[1]
        items = [re.sub(r"\s+", " ", item).strip()
                 for item in re.split(r"\n +\* ", "\n" + changes.split("\n", 2)[2])[1:]]
        logged.append((fields["Version"],
                       time.strftime("%Y-%m-%d", time.gmtime(int(fields["Timestamp"]))), items))
    check(shown == logged, f"the metadata's releases {shown}, the changelog's {logged}")
    with open(os.path.join(source, "CHANGELOG.md")) as file:
        notes = file.read()
    for version, date, items in logged:
        check(f"## {version} ({date})" in notes, f"CHANGELOG.md has no heading for {version}")
        for item in items:
            check(item in re.sub(r"\s+", " ", notes), f"CHANGELOG.md lacks: {item}")


# -- hardening ---------------------------------------------------------------

# With fortification on, the C library's headers send every call of these to
# its checking version, whatever the compiler knows of the buffers.
ALWAYS_FORTIFIED = {"printf", "fprintf", "vprintf", "vfprintf", "dprintf", "vdprintf",
                    "syslog", "vsyslog"}
# What C++ containers copy with: the sizes are known only at run time, so
# these calls stay plain in a fortified build too, which hardening-check
# takes for a build without fortification.
UNSIZED = {"memcpy", "memmove", "memset"}


def hardening(path):
    """Each property as (holds, what the tools said): hardening-check's
    verdicts, and readelf's program headers, sections and dynamic section
    for what hardening-check does not look at."""
    said = run("hardening-check", "--verbose", "--nocfprotection", path).stdout
    verdict = dict(re.findall(r"^ ([^:\n]+): (\S+?)[,!]?(?: |$)", said, re.M))
    protected = set(re.findall(r"^\tprotected: (\S+)", said, re.M))
    unprotected = set(re.findall(r"^\tunprotected: (\S+)", said, re.M))
    header = run("readelf", "-lW", path).stdout
    sections = run("readelf", "-SW", path).stdout
    dynamic = run("readelf", "-dW", path).stdout
    stack = re.search(r"GNU_STACK(?:\s+\S+){5}\s+(\S+)", header)
    runpath = "RPATH" in dynamic or "RUNPATH" in dynamic
    return {
        "PIE": (verdict.get("Position Independent Executable") == "yes", said),
        "full RELRO": (verdict.get("Read-only relocations") == "yes"
                       and verdict.get("Immediate binding") == "yes", said),
        "BIND_NOW": (verdict.get("Immediate binding") == "yes", said),
        "stack protector": (verdict.get("Stack protected") == "yes", said),
        "fortified calls": (not unprotected & ALWAYS_FORTIFIED
                            and bool(protected or unprotected <= UNSIZED),
                            f"protected {sorted(protected)}, unprotected {sorted(unprotected)}"),
        "no executable stack": (stack is not None and "E" not in stack.group(1),
                                f"GNU_STACK {stack.group(1) if stack else 'missing'}"),
        "stripped": (".symtab" not in sections and ".debug_info" not in sections,
                     "a symbol table" if ".symtab" in sections else "no symbol table"),
        "no RPATH": (not runpath, "set" if runpath else "none"),
    }


def failed_properties(path):
    return {name: seen for name, (holds, seen) in hardening(path).items() if not holds}


# Each fault that the check must see, in a small program built with or
# without the distribution's flags, and the properties that it breaks.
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
    ("with a run path", ["-Wl,-rpath,/opt/lib"], {"no RPATH"}),
]


@pytest.mark.parametrize("name, extra, broken", FIXTURE_BUILDS, ids=[b[0].replace(" ", "-") for b in FIXTURE_BUILDS])
def test_the_hardening_check_sees_a_program(name, extra, broken, tmp_path):
    env = dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all")
    flags = []
    for variable in ("CPPFLAGS", "CFLAGS", "LDFLAGS"):
        flags += run("dpkg-buildflags", "--get", variable, env=env).stdout.split()
    source = tmp_path / "fixture.c"
    source.write_text(FIXTURE)
    out = str(tmp_path / "fixture")
    keep = "keep symbols" in extra
    command = ["gcc", *flags, *[flag for flag in extra if flag != "keep symbols"], str(source),
               "-o", out]
    result = run(*command)
    check(result.returncode == 0, " ".join(command) + "\n" + result.stderr)
    if not keep:
        run("strip", out, check=True)
    seen = failed_properties(out)
    check(set(seen) == broken, f"a program {name} fails {sorted(seen)}, expected "
          f"{sorted(broken)}: {seen}")


def test_the_program_is_hardened(packages, tmp_path):
    program = os.path.join(unpack(packages["deb"], str(tmp_path / "root")), "usr/games/dice")
    # Its own verdict, but for the fortification that the row above judges.
    result = run("hardening-check", "--nocfprotection", "--nofortify", program)
    check(result.returncode == 0, "hardening-check:\n" + result.stdout + result.stderr)
    seen = failed_properties(program)
    check(not seen, f"/usr/games/dice fails {seen}")


# -- building ----------------------------------------------------------------

def test_two_builds_in_two_folders_give_the_same_bytes(tests_build):
    again = os.path.join(tests_build, "again")
    shutil.rmtree(again, ignore_errors=True)
    folders = [os.path.join(again, name) for name in ("one", "two-at-another-path")]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        built = list(pool.map(lambda folder: build_packages(folder, jobs=1), folders))
    names = sorted(name for name in os.listdir(folders[0])
                   if name.endswith((".deb", ".ddeb", ".dsc", ".tar.xz")))
    check(os.path.basename(built[0]["deb"]) in names, f"the first build made {names}")
    differ = []
    for name in names:
        with open(os.path.join(folders[0], name), "rb") as a, \
                open(os.path.join(folders[1], name), "rb") as b:
            if a.read() != b.read():
                differ.append(name)
    if differ:
        report = []
        for name in (n for n in differ if n.endswith(".deb")):
            sums = [run("sh", "-c", f"dpkg-deb -x {folder}/{name} {folder}/x && cd {folder}/x && "
                        "find . -type f | LC_ALL=C sort | xargs md5sum").stdout.splitlines()
                    for folder in folders]
            report += [line for line in sums[1] if line not in sums[0]]
        raise Failure(f"{', '.join(differ)} differ between the two builds:\n" + "\n".join(report))
    shutil.rmtree(again, ignore_errors=True)


def test_building_the_program_alone_builds_what_its_install_needs(source, tests_build):
    # A build folder of its own, configured as debian/rules configures it.
    build = os.path.join(tests_build, "alone")
    shutil.rmtree(build, ignore_errors=True)
    result = run("cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DCMAKE_INSTALL_BINDIR=games", "-DDICE_QT=ON", "-DDICE_TESTS=OFF",
                 "-DDICE_BENCH=OFF")
    check(result.returncode == 0, "cmake failed:\n" + result.stdout + result.stderr)
    result = run("cmake", "--build", build, "--target", "Dice", "-j2")
    check(result.returncode == 0, "building Dice failed:\n" + result.stdout + result.stderr)
    prefix = os.path.join(tests_build, "alone-install")
    shutil.rmtree(prefix, ignore_errors=True)
    result = run("cmake", "--install", build, "--prefix", prefix)
    check(result.returncode == 0, "cmake --install failed:\n" + result.stdout + result.stderr)
    for name in ["games/dice", "share/applications/dice.desktop", "share/man/man6/dice.6",
                 "share/metainfo/org.example.dice.metainfo.xml"] + [
                     f"share/icons/hicolor/{s}x{s}/apps/dice.png" for s in icon_sizes(build)]:
        check(os.path.isfile(os.path.join(prefix, name)), f"the install has no {name}")
    shutil.rmtree(build)
    shutil.rmtree(prefix)


# -- installed in a bare Debian 12 -------------------------------------------

# What apt and dpkg keep of every transaction, and the caches that the
# triggers of the icon theme, the menu and the manual pages rebuild.
VOLATILE = re.compile(r"^/(proc|dev|tmp|run)(/|$)"
                      r"|^/var/(log|cache/apt|lib/apt|lib/dpkg/(triggers|updates))(/|$)"
                      r"|^/var/cache/(man|debconf)(/|$)"
                      r"|^/var/lib/dpkg/(status|available|lock|diversions)")


def snapshot(root):
    """Every path in the chroot but the volatile ones, as the chroot sees it."""
    paths = {"/"}
    for directory, subdirs, names in os.walk(root):
        inside = "/" + os.path.relpath(directory, root).removeprefix(".")
        subdirs[:] = [d for d in subdirs if not VOLATILE.match(os.path.join(inside, d))]
        for name in subdirs + names:
            path = os.path.join(inside, name)
            if not VOLATILE.match(path):
                paths.add(path)
    return paths


def user_path(root):
    """The PATH that a login gives an ordinary user, and so a desktop's
    launcher: root's has no /usr/games."""
    with open(os.path.join(root, "etc/login.defs")) as file:
        for line in file:
            fields = line.split()
            if len(fields) == 2 and fields[0] == "ENV_PATH":
                return fields[1].removeprefix("PATH=")
    raise Failure("/etc/login.defs sets no ENV_PATH")


def apt(chroot, *arguments):
    result = chroot.run("apt-get", "-q", "-y", *arguments)
    check(result.returncode == 0, f"apt-get {' '.join(arguments)}:\n" + result.stdout[-4000:]
          + result.stderr)
    return result


def installed(chroot):
    result = chroot.run("dpkg-query", "-W", "-f=${Status}", "dice")
    return result.returncode == 0 and result.stdout.endswith(" installed")


def try_installed_program(chroot, mark):
    root = chroot.root
    entry = desktop_entry(os.path.join(root, "usr/share/applications/dice.desktop"))
    # The entry's command without its field codes, found on the user's PATH
    # as a launcher finds it.
    command = [word for word in entry["Exec"].split() if not re.fullmatch(r"%[fFuUik]", word)]
    path = user_path(root)
    found = next((f"{d}/{command[0]}" for d in path.split(":")
                  if os.access(f"{root}{d}/{command[0]}", os.X_OK)), None)
    check(found == "/usr/games/dice", f"{command[0]} on the PATH {path} is {found}")
    icon = entry["Icon"]
    check(all(os.path.isfile(f"{root}/usr/share/icons/hicolor/{s}x{s}/apps/{icon}.png")
              for s in (16, 32, 48)), f"the theme has no icon {icon} at 16, 32 and 48 px")

    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    server, display = start_xvfb(env=env)
    log = open(os.path.join(root, "tmp", "dice.log"), "w+b")
    # The chroot reaches the display through its abstract socket, which
    # needs no shared /tmp; no session bus, which the program starts none of.
    process = subprocess.Popen(
        chroot.command(*command, env={"PATH": path, "DISPLAY": display, "HOME": "/root",
                                      "XDG_RUNTIME_DIR": "/tmp", "DICE_DEB_TEST": mark}),
        stdout=log, stderr=subprocess.STDOUT)

    def output():
        log.seek(0)
        return log.read().decode(errors="replace")
    x_env = dict(env, DISPLAY=display)
    try:
        def find():
            if process.poll() is not None:
                raise Failure(f"dice exited with {process.returncode} at launch:\n" + output())
            found = run("xdotool", "search", "--name", "^Form1$", env=x_env).stdout.split()
            return found[0] if found else None
        window = wait_for(find, 30, "the window Form1")
        icons = run("xprop", "-id", window, "_NET_WM_ICON", env=x_env).stdout
        sizes = set(re.findall(r"Icon \((\d+) x \1\)", icons))
        check({"16", "32", "48"} <= sizes, f"the window's icons are {sorted(sizes)} px")
        # How a desktop matches the window to its menu entry, and so its icon.
        classes = re.findall(r'"([^"]*)"', run("xprop", "-id", window, "WM_CLASS",
                                               env=x_env).stdout)
        check(entry.get("StartupWMClass") in classes,
              f"the window's class is {classes}, the entry's {entry.get('StartupWMClass')}")
        close_window(display, int(window, 0))
        try:
            code = process.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("dice still runs 20 s after its window was closed")
        check(code == 0, f"exit code {code}:\n{output()}")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
            process.wait()
        server.terminate()
        server.wait()
        log.close()
        os.remove(os.path.join(root, "tmp", "dice.log"))


def test_installs_runs_and_purges_without_a_trace_in_a_bare_debian_12(packages, chroot):
    if os.geteuid() != 0:
        pytest.skip("making and entering a bare Debian 12 (debootstrap, chroot) needs root")
    os.makedirs(os.path.join(chroot.root, "tmp/packages"))
    deb = os.path.join("/tmp/packages", os.path.basename(packages["deb"]))
    shutil.copy(packages["deb"], chroot.root + deb)
    apt(chroot, "update")
    # The first install brings what the package depends on and recommends,
    # as apt does for a user; "before" is the system with them, without it.
    apt(chroot, "install", deb)
    chroot.keep_archives()
    apt(chroot, "purge", "dice")
    before = snapshot(chroot.root)

    apt(chroot, "install", deb)
    check(installed(chroot), "dpkg says that dice is not installed")
    listed = chroot.run("dpkg-query", "-L", "dice").stdout.split()
    files = [os.path.normpath(path) for path in listed]
    check("/usr/games/dice" in files, "dpkg lists no /usr/games/dice")
    page = run("man", "-w", "-M", os.path.join(chroot.root, "usr/share/man"), "6", "dice")
    check(page.stdout.strip() == os.path.join(chroot.root, "usr/share/man/man6/dice.6.gz"),
          f"man -w 6 dice: {page.stdout.strip()} {page.stderr.strip()}")
    mark = f"{os.getpid()}-{time.monotonic_ns()}"
    try_installed_program(chroot, mark)
    apt(chroot, "purge", "dice")
    check(not installed(chroot), "dice is still installed after the purge")

    left = sorted(path for path in files
                  if os.path.lexists(chroot.root + path) and path not in before)
    check(not left, "the purge left files it installed: " + ", ".join(left))
    after = snapshot(chroot.root)
    added, removed = sorted(after - before), sorted(before - after)
    check(not added and not removed,
          f"after the purge, new: {added[:20] or 'none'}; gone: {removed[:20] or 'none'}")
    processes = processes_with("DICE_DEB_TEST", mark)
    check(not processes, "processes left: " + "; ".join(f"{pid} {command_line(pid)}"
                                                         for pid in processes))


def test_the_source_package_builds_in_a_bare_debian_12_from_its_build_depends(packages, chroot):
    if os.geteuid() != 0:
        pytest.skip("making and entering a bare Debian 12 (debootstrap, chroot) needs root")
    source = "/tmp/source"
    os.makedirs(chroot.root + source)
    for name in (os.path.basename(packages["dsc"]), os.path.basename(packages["tarball"])):
        shutil.copy(os.path.join(packages["dir"], name), chroot.root + source)
    apt(chroot, "update")
    # What Build-Depends names, and nothing else, as apt-get build-dep ./ does.
    apt(chroot, "build-dep", os.path.join(source, os.path.basename(packages["dsc"])))
    chroot.keep_archives()
    build = chroot.run("sh", "-c", f"cd {source} && dpkg-source -x {os.path.basename(packages['dsc'])}"
                       " dice && cd dice && dpkg-buildpackage -us -uc -j2")
    check(build.returncode == 0, "dpkg-buildpackage in the bare Debian 12 failed:\n"
          + build.stdout[-6000:] + build.stderr[-3000:])
    built = os.path.join(chroot.root + source, os.path.basename(packages["deb"]))
    contents = [run("dpkg-deb", "--contents", deb).stdout.split("\n") for deb in (built, packages["deb"])]
    names = [sorted(line.split()[-1] for line in listing if line) for listing in contents]
    check(names[0] == names[1], f"the bare Debian's package holds {names[0]}, ours {names[1]}")
