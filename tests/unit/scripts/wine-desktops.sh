#!/usr/bin/env bash
# scripts/wine-run on a session of several desktops, against a stand-in for
# wine that says where it was asked to run: each case runs wine-run with
# ctest's naming of a desktop, or none.
#   wine-desktops.sh CASE     one case; --list names them
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../../scripts/wine-run
cases=(NoDesktopRunsOnTheSessionsOwn EachDesktopRunsOnItsOwn AnUnknownDesktopIsAnError)
[ "${1:-}" = --list ] && { printf '%s\n' "${cases[@]}"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/session/desktop-1" "$work/session/desktop-2"
# shellcheck disable=SC2016 # expands in the stand-in
printf '#!/bin/sh\necho "$DISPLAY $WINEPREFIX $*"\n' >"$work/bin/wine"
chmod +x "$work/bin/wine"
# What scripts/wine-session writes for each desktop.
for id in 1 2; do
  echo "export DISPLAY=:$((10 + id)) WINEPREFIX=$work/session/desktop-$id/prefix" \
    >"$work/session/desktop-$id/env"
done
echo "export DISPLAY=:10 WINEPREFIX=$work/session/prefix" >"$work/session/env"

# Runs wine-run in the session as ctest would, with GROUP as the desktop
# ctest gave (or none); sets rc, out and err.
start() {
  local group=$1
  out=$(env -u CTEST_RESOURCE_GROUP_0_DESKTOPS PATH="$work/bin:$PATH" \
    DICE_WINE_SESSION="$work/session" DISPLAY=:10 WINEPREFIX="$work/session/prefix" \
    ${group:+CTEST_RESOURCE_GROUP_0_DESKTOPS=$group} "$run" prog.exe arg 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
}
fail() { echo "FAIL: $*"; echo "  rc=$rc out='$out' stderr: $err"; exit 1; }

case "${1:-}" in
  NoDesktopRunsOnTheSessionsOwn)
    start ''
    [ "$rc" -eq 0 ] || fail "wine-run without a desktop succeeds"
    [ "$out" = ":10 $work/session/prefix prog.exe arg" ] || fail "it runs on the session's own desktop"
    ;;
  EachDesktopRunsOnItsOwn)
    for id in 0 1 2; do
      start "id:$id,slots:1"
      prefix=$work/session/desktop-$id/prefix
      [ "$id" -eq 0 ] && prefix=$work/session/prefix
      [ "$rc" -eq 0 ] || fail "desktop $id runs"
      [ "$out" = ":$((10 + id)) $prefix prog.exe arg" ] || fail "desktop $id has its own display and prefix"
    done
    ;;
  AnUnknownDesktopIsAnError)
    start 'id:7,slots:1'
    { [ "$rc" -ne 0 ] && [ -z "$out" ]; } || fail "a desktop the session lacks runs nothing"
    [[ $err == *"no desktop 7"* ]] || fail "the failure names the desktop"
    ;;
  *) echo "unknown case '${1:-}'; --list names them" >&2; exit 2 ;;
esac
echo "ok: $1"
