#!/usr/bin/env bash
# scripts/lib/xvfb.sh against servers that behave as a busy machine lets
# them: each case runs start_xvfb with a stand-in for Xvfb first on PATH.
#   private-display.sh CASE     one case; --list names them
# The stand-ins' scripts are in single quotes on purpose (they expand in the
# stand-in), and each check is "these hold, or fail".
# shellcheck disable=SC2016,SC2015
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../../../scripts/lib/xvfb.sh
cases=(NamesItsDisplay NamesItInTwoParts OpensThePipeLate NeverNamesOne EndsWithAnError)
[ "${1:-}" = --list ] && { printf '%s\n' "${cases[@]}"; exit 0; }

work=$(mktemp -d)
trap 'xargs -r kill <"$work/pids" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
: >"$work/pids"
# Each stand-in writes its process number first: an exec keeps it.
fake() {
  printf '#!/bin/sh\necho $$ >>%s\n%s\n' "$work/pids" "$1" >"$work/bin/Xvfb"
  chmod +x "$work/bin/Xvfb"
}
running() { local pid; while read -r pid; do kill -0 "$pid" 2>/dev/null && return 0; done <"$work/pids"; return 1; }
# The stand-in's own folder, from where its output goes.
dir='d=$(dirname "$(readlink /proc/$$/fd/1)")'

# Runs start_xvfb; sets rc, out (DISPLAY or nothing) and err, and the time taken.
start() {
  local t0=$SECONDS
  out=$(PATH=$work/bin:$PATH timeout 60 bash -c '. "$1"; start_xvfb "$2" && echo "$DISPLAY"; rc=$?; XVFB_PID= ; exit $rc' \
        _ "$lib" "$work/run" 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
  took=$((SECONDS - t0))
}
fail() { echo "FAIL: $*"; echo "  rc=$rc DISPLAY='$out' stderr: $err"; exit 1; }

case "${1:-}" in
  NamesItsDisplay)
    fake 'echo 42 >&3; exec sleep 600'
    start
    [ $rc -eq 0 ] && [ "$out" = :42 ] || fail "a server that names 42 gives DISPLAY ':42'"
    ;;
  NamesItInTwoParts)
    # The number, then its newline a moment later: a read that times out
    # in between must not lose the first part.
    fake 'printf 7 >&3; sleep 0.5; echo >&3; exec sleep 600'
    start
    [ $rc -eq 0 ] && [ "$out" = :7 ] || fail "a number written in two parts is still ':7'"
    ;;
  OpensThePipeLate)
    # The server's shell may open the pipe only after a while: it must still
    # find the pipe there, not make a plain file of its own.
    fake "$dir"'; sleep 0.5; [ -p "$d/xvfb.display" ] || { echo "(EE) no pipe to name the display in" >&2; exit 1; }; echo 9 >&3; exec sleep 600'
    start
    [ $rc -eq 0 ] && [ "$out" = :9 ] || fail "the pipe is there until the server has named its display"
    [ ! -e "$work/run/xvfb.display" ] || fail "the pipe is left behind"
    ;;
  NeverNamesOne)
    fake 'exec sleep 600'
    start
    [ $rc -ne 0 ] && [ -z "$out" ] || fail "a server that names no display is a failure"
    [[ $err == *"named no display in 20 s"* ]] || fail "the failure says why"
    [ $took -lt 40 ] || fail "the failure came after ${took} s, not 20"
    [ -s "$work/pids" ] || fail "the stand-in never ran"
    ! running || fail "the server still runs"
    ;;
  EndsWithAnError)
    fake 'echo "(II) starting" >&2; echo "(EE) Cannot establish any listening sockets" >&2; exit 1'
    start
    [ $rc -ne 0 ] || fail "a server that ends is a failure"
    [[ $err == *"Xvfb did not start:"*"Cannot establish any listening sockets"* ]] \
      || fail "the failure gives the server's fatal error"
    [[ $err != *"(II)"* ]] || fail "only its fatal error, not the rest of its log"
    ;;
  *) echo "usage: $0 CASE | --list" >&2; exit 2 ;;
esac
echo "ok: ${1}"
