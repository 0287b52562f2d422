#!/usr/bin/env bash
# Starts the real game under a virtual X server and checks its window: the title, the
# size, and that Escape, Q and the window's close button each end the game with exit
# status 0. Exits 77 (reported as skipped) only when no X server can be started.
# Usage: window_test.sh path/to/zelq-block repo-root [path/to/zelq-send-close]
set -u
game=$1
root=$2
send_close=${3:-}
TITLE="ZELQ - block"

source "$(dirname "$0")/xvfb_support.sh"
xvfb_start Xvfb xwininfo xdotool -- 640x480
# No settings file of the player's is read or written: the design's window is expected.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"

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
