"""scripts/install-deps against stand-ins for lslocks, dpkg-query, dpkg,
id and apt-get on its PATH: what it waits for, and what it installs. It
touches none of this machine's packages."""

import os
import stat
import subprocess

import pytest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts",
                      "install-deps")

# Each stand-in keeps its state in files of the case's folder: "installed"
# (one package a line), "busy" (how many more looks at the locks find them
# held), and "calls" (every call of a stand-in, with the locks' state then).
STAND_INS = {
    "lslocks": r"""
busy=$(cat "$STATE/busy")
echo "lslocks busy=$busy" >>"$STATE/calls"
if [ "$busy" -gt 0 ]; then
  echo $((busy - 1)) >"$STATE/busy"
  echo "4242 apt-get /var/lib/dpkg/lock-frontend"
  # The other install brings what it brings once it lets go of the locks.
  [ "$busy" -eq 1 ] && [ -f "$STATE/brought" ] && cat "$STATE/brought" >>"$STATE/installed"
fi
exit 0
""",
    "dpkg-query": r"""
package=${@: -1}
grep -qxF "$package" "$STATE/installed" || exit 1
echo "ok installed"
""",
    "dpkg": r"""
echo "dpkg $*" >>"$STATE/calls"
""",
    "id": r"""
echo "${FAKE_UID:-0}"
""",
    "apt-get": r"""
echo "apt-get busy=$(cat "$STATE/busy") $*" >>"$STATE/calls"
if [[ " $* " == *" install "* ]]; then
  for word in "$@"; do
    case $word in -*|install|DPkg::*) ;; *) echo "$word" >>"$STATE/installed" ;; esac
  done
fi
""",
}


def stand_ins(folder):
    bin_dir = folder / "bin"
    bin_dir.mkdir()
    for name, body in STAND_INS.items():
        path = bin_dir / name
        path.write_text("#!/usr/bin/env bash\nset -eu\n" + body)
        path.chmod(path.stat().st_mode | stat.S_IEXEC)
    return bin_dir


def install_deps(folder, *, installed, busy, brought=(), wait=20, uid=0, group="native"):
    """Runs the script with the machine as the case says; its exit code,
    output, and the stand-ins' calls."""
    state = folder / "state"
    state.mkdir()
    (state / "installed").write_text("".join(f"{p}\n" for p in installed))
    (state / "busy").write_text(f"{busy}\n")
    (state / "calls").write_text("")
    if brought:
        (state / "brought").write_text("".join(f"{p}\n" for p in brought))
    env = dict(os.environ, STATE=str(state), PATH=f"{stand_ins(folder)}:{os.environ['PATH']}",
               DICE_DEPS_WAIT=str(wait), FAKE_UID=str(uid))
    result = subprocess.run(["bash", SCRIPT, group], env=env, capture_output=True, text=True,
                            timeout=120)
    return result, (state / "calls").read_text().splitlines()


def native_packages():
    """The packages of the native group, as the script lists them."""
    text = open(SCRIPT).read()
    group = text.split("native=(", 1)[1].split(")", 1)[0]
    return [word for word in group.split() if not word.startswith("#")]


def installs(calls):
    return [call for call in calls if call.startswith("apt-get") and " install " in call]


@pytest.mark.parametrize("busy, installs_at_busy", [
    pytest.param(0, "busy=0", id="an idle machine installs at once"),
    pytest.param(3, "busy=0", id="a busy machine installs once the other install is done"),
])
def test_the_install_waits_for_the_package_manager_only_while_it_is_busy(
        tmp_path, busy, installs_at_busy):
    everything = native_packages()
    result, calls = install_deps(tmp_path, installed=everything[1:], busy=busy)
    assert result.returncode == 0, result.stderr
    done = installs(calls)
    assert len(done) == 1 and done[0].startswith(f"apt-get {installs_at_busy} "), calls
    assert done[0].endswith(f" {everything[0]}"), done
    # One look at the locks when they are free; one more for each busy one.
    looks = [call for call in calls if call.startswith("lslocks")]
    assert len(looks) == busy + 1, calls
    assert ("waiting for the package manager (apt-get (pid 4242))" in result.stdout) == (busy > 0)
    # apt's own lock time-out covers the install itself.
    assert all("-o DPkg::Lock::Timeout=20" in call for call in calls
               if call.startswith("apt-get")), calls


def test_what_another_install_brought_meanwhile_is_not_installed_again(tmp_path):
    everything = native_packages()
    result, calls = install_deps(tmp_path, installed=everything[1:], busy=2,
                                 brought=everything[:1])
    assert result.returncode == 0, result.stderr
    assert not installs(calls), calls
    assert "installing" not in result.stdout


def test_a_package_manager_busy_beyond_the_limit_is_an_error_and_nothing_is_installed(tmp_path):
    result, calls = install_deps(tmp_path, installed=native_packages()[1:], busy=100, wait=2)
    assert result.returncode == 1
    assert "still busy after 2 s (apt-get (pid 4242))" in result.stderr
    assert "DICE_DEPS_WAIT=SECONDS" in result.stderr
    assert not [call for call in calls if call.startswith("apt-get")], calls


@pytest.mark.parametrize("uid, missing, code, says", [
    pytest.param(0, 0, 0, "", id="nothing missing does nothing"),
    pytest.param(1000, 1, 1, "run as root:\n  apt-get update && apt-get install -y ",
                 id="a user is told the one line to run"),
])
def test_without_an_install_to_make_it_neither_waits_nor_installs(tmp_path, uid, missing, code,
                                                                 says):
    everything = native_packages()
    result, calls = install_deps(tmp_path, installed=everything[missing:], busy=5, uid=uid)
    assert result.returncode == code
    assert says in result.stderr
    assert (" ".join(everything[:missing]) in result.stderr) if missing else not result.stderr
    assert not calls, calls
