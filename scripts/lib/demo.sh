# shellcheck shell=bash
# Sourced by scripts/demo and scripts/demo-native: the recording they share.
#
# demo_roll WINDOW FRAMES OUT [FOCUS]
#   Saves a screenshot of WINDOW at launch, goes to the button and presses
#   it, grabs WINDOW for a little longer than a roll, and saves one after the
#   roll and the roll as an animated GIF (each frame that differs from the
#   one before it, the last pair held) in OUT. FRAMES is a scratch folder.
#   FOCUS, when given, is the window that gets the keyboard first.
demo_roll() {
  local window=$1 frames=$2 out=$3 focus=${4:-}
  shot() { xwd -silent -id "$window" -out "$1"; }
  shot "$frames/launch.xwd"
  # To the button and press it: with the focus there no caret blinks in a
  # box, so a frame differs from the one before only when the faces change.
  if [ -n "$focus" ]; then
    xdotool windowfocus --sync "$focus" key Tab Tab
  else
    xdotool key Tab Tab
  fi
  sleep 0.3
  xdotool key space
  local end=$((SECONDS + 4)) n=0
  while [ $SECONDS -lt $end ]; do
    shot "$frames/$(printf '%04d' $n).xwd"
    n=$((n + 1))
  done
  shot "$frames/rolled.xwd"

  convert "$frames/launch.xwd" "$out/launch.png"
  convert "$frames/rolled.xwd" "$out/rolled.png"
  # A frame counts once the next grab shows it too: a grab between one
  # die's repaint and the other's shows a pair that was never dealt.
  local previous sum last='' frame pending='' kept=()
  previous=$(convert "$frames/launch.xwd" rgb:- | md5sum)
  for frame in "$frames"/[0-9]*.xwd; do
    sum=$(convert "$frame" rgb:- | md5sum)
    if [ "$sum" = "$last" ] && [ "$sum" != "$previous" ]; then
      kept+=("$pending")
      previous=$sum
    fi
    last=$sum
    pending=$frame
  done
  # Each pair for its 100 ms, and the last one held for 2 s before the loop
  # starts again, so that the roll is seen to stand still.
  convert -loop 0 -delay 10 "${kept[@]:0:${#kept[@]}-1}" -delay 200 "${kept[-1]}" \
    -layers Optimize "$out/roll.gif"

  echo "roll: ${#kept[@]} frames (before the first tick, then each pair), of $n taken"
  realpath --relative-to=. "$out/launch.png" "$out/rolled.png" "$out/roll.gif"
}
