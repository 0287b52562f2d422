#!/usr/bin/env bash
# Starts the real game under a virtual X server and checks its window: the title, the
# size, and that Escape, Q and the window's close button each end the game with exit
# status 0. Exits 77 (reported as skipped) only when no X server can be started.
# Usage: window_test.sh path/to/zelq-block repo-root [path/to/zelq-send-close]
set -u
game=$1
root=$2
send_close=${3:-}
SKIP=77
TITLE="ZELQ - block"

for tool in Xvfb xwininfo xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed, no X server to test the window on"
    exit $SKIP
  fi
done

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display number, so parallel runs never clash.
# -noreset: by default the server resets when its last client leaves, and a game started
# right after the previous one ended could find no server to talk to.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "SKIPPED: no X server could be started:"
  cat "$work/xvfb.log"
  exit $SKIP
fi
export DISPLAY=":$(cat "$work/display")"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# No settings file of the player's is read or written: the design's window is expected.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
# In a sanitizer build, leaks inside the X and SDL libraries are not ours to fix.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}

# The game reads its files relative to the working directory and may write
# data/hiscore.dat; it runs on a copy so the tree stays clean.
mkdir -p "$work/run/data"
[ -d "$root/data" ] && cp -r "$root/data/." "$work/run/data/"
[ -f "$root/ending01.png" ] && cp "$root/ending01.png" "$work/run/"

failures=0
fail() {
  echo "FAIL ($1): $2"
  failures=$((failures + 1))
}

# Starts the game, checks its window, ends it with the given action and checks the
# exit status. Sets wid to the game's window.
run_case() {
  local how=$1
  (cd "$work/run" && exec "$game") >"$work/game.log" 2>&1 &
  game_pid=$!
  wid=
  # Generous waits: a sanitizer build on a busy machine starts slowly.
  for _ in $(seq 300); do
    wid=$(xdotool search --name "^${TITLE}\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    if kill -0 "$game_pid" 2>/dev/null; then
      fail "$how" "no window titled \"$TITLE\" appeared"
    else
      wait "$game_pid"
      fail "$how" "the game ended with status $? before its window appeared"
    fi
    cat "$work/game.log"
    return
  fi
  local info
  info=$(xwininfo -id "$wid")
  grep -q "\"${TITLE}\"" <<<"$info" || fail "$how" "window title is not \"$TITLE\""
  grep -q 'Width: 480$' <<<"$info" || fail "$how" "window width is not 480: $info"
  grep -q 'Height: 272$' <<<"$info" || fail "$how" "window height is not 272: $info"

  case $how in
    Escape | q)
      xdotool windowfocus --sync "$wid" key "$how" ;;
    close)
      "$send_close" "$wid" || fail "$how" "could not send the close request" ;;
  esac

  for _ in $(seq 200); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    fail "$how" "the game did not end"
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  else
    wait "$game_pid"
    local status=$?
    [ "$status" -eq 0 ] || { fail "$how" "exit status $status"; cat "$work/game.log"; }
  fi
  game_pid=
}

ways=(Escape q)
if [ -x "$send_close" ]; then
  ways+=(close)
else
  echo "NOTE: no close-request helper built (X11 headers missing); the close button is not tested"
fi
for how in "${ways[@]}"; do
  run_case "$how"
done
[ "$failures" -eq 0 ] && echo "window title and size fine; the game ended with status 0 on: ${ways[*]}"
exit $((failures > 0))
