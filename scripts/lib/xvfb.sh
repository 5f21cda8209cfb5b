# shellcheck shell=bash
# Sourced by the scripts that need a private X display.
#
# start_xvfb DIR [Xvfb options...]
#   Starts Xvfb on a display number it picks itself, exports DISPLAY, and
#   sets XVFB_PID. Fails at once, with the server's own message, when the
#   server ends before it names its display (or names none in 20 s). The
#   server's output goes to DIR/xvfb.log. The caller stops it: stop_xvfb.
start_xvfb() {
  local dir=$1 number=
  shift
  local pipe=$dir/xvfb.display
  rm -f "$pipe" && mkfifo "$pipe"
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$pipe" >"$dir/xvfb.log" 2>&1 </dev/null &
  XVFB_PID=$!
  # The read ends when the server writes its number or closes the pipe by
  # ending; opening the pipe read-write keeps the open from blocking. The
  # pipe stays until the server has named its display: on a busy machine
  # the server's shell may open it only later, and would then make a plain
  # file in its place.
  exec {fd}<>"$pipe"
  # A read that times out keeps what it read of the line so far: on a busy
  # machine that can be the number without its newline, which the next read
  # then ends.
  local waited=0 part='' line=''
  while ! read -r -t 0.1 -u "$fd" part; do
    line=$line$part
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ $waited -ge 200 ]; then
      exec {fd}<&-
      rm -f "$pipe"
      local why="Xvfb did not start:"
      # A server that still runs has named no display in 20 s: end it, or
      # the wait below would last as long as it does.
      if kill "$XVFB_PID" 2>/dev/null; then
        why="Xvfb named no display in 20 s:"
      fi
      wait "$XVFB_PID" 2>/dev/null || true
      XVFB_PID=
      # Its fatal error, not its usage text, when it gave one.
      echo "$why" >&2
      if grep -q '^(EE) .*[^ ]' "$dir/xvfb.log"; then
        grep '^(EE) .*[^ ]' "$dir/xvfb.log" | sed 's/^(EE) /  /' >&2
      else
        sed 's/^/  /' "$dir/xvfb.log" >&2
      fi
      return 1
    fi
    waited=$((waited + 1))
  done
  exec {fd}<&-
  rm -f "$pipe"
  number=$line$part
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    echo "Xvfb named no display number (it said '$number')" >&2
    stop_xvfb
    return 1
  fi
  export DISPLAY=:$number
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
  return 0
}
