#!/usr/bin/env bash
# The desktop view in a real (virtual) X window: the upright x2 window and its picture
# against the landscape one, F10 turning the window and being remembered at the next
# start, P freezing and resuming play, and Left moving the paddle to the viewer's left in
# the upright view. Exits 77 (reported as skipped) only when no X server can be started.
# Usage: view_test.sh path/to/zelq-block repo-root
set -u
game=$(realpath "$1")
root=$2
# Large enough for the upright x2 window (544x960).
XVFB_SCREEN=1280x1024
XVFB_NEEDS="import convert compare"
. "$(dirname "$0")/xvfb_env.sh"
trap xvfb_env_cleanup EXIT
copy_game_files "$work/run"

# start CASE HOME-DIR ARGS...: starts the game with its settings under HOME-DIR, waits
# for its window and for a drawn picture, and focuses it. Sets wid; empty on failure.
start() {
  local name=$1 home=$2
  shift 2
  mkdir -p "$home"
  (cd "$work/run" && HOME="$home" XDG_CONFIG_HOME="$home/config" exec "$game" "$@") \
    >"$work/$name.log" 2>&1 &
  game_pid=$!
  wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --pid "$game_pid" --name "^${TITLE}\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    fail "$name" "no window appeared"
    cat "$work/$name.log"
    return
  fi
  for _ in $(seq 100); do
    shot "$work/first.png"
    [ "$(convert "$work/first.png" -format '%[fx:mean>0.02]' info:)" = 1 ] && break
    sleep 0.1
  done
  xdotool windowfocus --sync "$wid"
}

shot() { import -window "$wid" "$1" 2>/dev/null; }
size_of() { xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
differing() { compare -metric AE "$1" "$2" null: 2>&1; }
# A press must last past one 16 ms tick, or the game never sees the key held.
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }

quit() {
  xdotool key q
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    fail "$1" "the game did not end on Q"
    kill "$game_pid"
  fi
  wait "$game_pid" 2>/dev/null
  game_pid=
}

# The paddle's bright pixels in the upright x2 picture: their mean x, 0 when none.
paddle_x() {
  convert "$1" -crop 544x20+0+908 +repage txt:- | grep -v '^#' |
    awk '{ split($2, c, /[(),]/); if (c[2] > 150 && c[3] > 200 && c[4] > 200) { n++; split($1, p, ","); s += p[1] } }
         END { print (n > 0 ? int(s / n) : 0) }'
}

# 1. Upright x2, paused so the picture holds still, then F10: the upright picture shrunk
#    back and turned a quarter clockwise is the landscape one, outside the pause label.
home1=$work/home1
start upright "$home1" --upright --scale 2
if [ -n "$wid" ]; then
  [ "$(size_of)" = 544x960 ] || fail upright "window is $(size_of), not 544x960"
  press p
  sleep 0.5
  shot "$work/upright.png"
  press F10
  sleep 0.8
  [ "$(size_of)" = 960x544 ] || fail turn "after F10 the window is $(size_of), not 960x544"
  shot "$work/landscape.png"
  label="-fill black -draw 'rectangle 185,81 295,191'"
  eval convert "$work/upright.png" -sample 50% -rotate 90 "$label" "$work/a.png"
  eval convert "$work/landscape.png" -sample 50% "$label" "$work/b.png"
  d=$(differing "$work/a.png" "$work/b.png")
  [ "$d" = 0 ] || fail turn "the turned upright picture differs from the landscape one in $d pixels"
  grep -q '^view landscape$' "$home1/config/zelq-block/settings" 2>/dev/null ||
    fail remember "F10 did not save the view: $(cat "$home1/config/zelq-block/settings" 2>&1)"
  quit turn
  start remembered "$home1"
  [ -n "$wid" ] && { [ "$(size_of)" = 960x544 ] || fail remembered "next start opened $(size_of), not 960x544"; quit remembered; }
fi

# 2. In play: P freezes the picture and P again resumes it; Left moves the paddle left.
start play "$work/home2" --upright --scale 2
if [ -n "$wid" ]; then
  press z      # start a run; the stage begins after about a second
  sleep 2.5
  press Up     # upright: Up launches
  sleep 0.5
  shot "$work/p0.png"
  xdotool keydown Left
  sleep 0.6
  xdotool keyup Left
  shot "$work/p1.png"
  before=$(paddle_x "$work/p0.png")
  after=$(paddle_x "$work/p1.png")
  [ "$before" -gt 0 ] && [ "$after" -gt 0 ] && [ "$after" -lt $((before - 40)) ] ||
    fail upright-left "the paddle went from x=$before to x=$after on Left"
  press p
  sleep 0.3
  shot "$work/f1.png"
  sleep 0.5
  shot "$work/f2.png"
  d=$(differing "$work/f1.png" "$work/f2.png")
  [ "$d" = 0 ] || fail pause "the paused picture changed in $d pixels"
  press p
  sleep 0.3
  shot "$work/r1.png"
  sleep 0.5
  shot "$work/r2.png"
  d=$(differing "$work/r1.png" "$work/r2.png")
  [ "$d" != 0 ] || fail resume "the picture stood still after P again"
  quit play
fi

[ "$failures" -eq 0 ] && echo "upright window, turn, remembered view, pause and upright keys fine"
exit $((failures > 0))
