#!/usr/bin/env bash
# Starts the real game under a virtual X server and checks its window: the title, the
# size, and that Escape, Q and the window's close button each end the game with exit
# status 0. Exits 77 (reported as skipped) only when no X server can be started.
# Usage: window_test.sh path/to/zelq-block repo-root [path/to/zelq-send-close]
set -u
game=$1
root=$2
send_close=${3:-}
. "$(dirname "$0")/xvfb_env.sh"
trap xvfb_env_cleanup EXIT
copy_game_files "$work/run"


# Starts the game in the folder given (default: the copy of the shipped files) with the
# options after it, checks its window, ends it with the given action and checks the exit
# status. Sets wid to the game's window; the game's standard output is left in
# $work/game.out, its standard error in $work/game.log.
run_case() {
  local how=$1 dir=${2:-$work/run}
  shift $(($# < 2 ? $# : 2))
  (cd "$dir" && exec "$game" "$@") >"$work/game.out" 2>"$work/game.log" &
  game_pid=$!
  wait_window
  if [ -z "$wid" ]; then
    if kill -0 "$game_pid" 2>/dev/null; then
      fail "$how" "no window titled \"$TITLE\" appeared"
    else
      wait "$game_pid"
      fail "$how" "the game ended with status $? before its window appeared"
    fi
    cat "$work/game.out" "$work/game.log"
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

  wait_exit
  if [ "$status" = running ]; then
    fail "$how" "the game did not end"
  elif [ "$status" -ne 0 ]; then
    fail "$how" "exit status $status"
    cat "$work/game.out" "$work/game.log"
  fi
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

# None of the game's files: one line on standard output for each missing file the title
# reads (the stage picture list and the ranking; pictures and sounds stay silent), and
# the game still opens its window and quits cleanly.
mkdir -p "$work/empty"
run_case Escape "$work/empty"
expected=$'File not found - stagepic.dat\nFile can\'t open - hiscore.dat'
[ "$(cat "$work/game.out")" = "$expected" ] ||
  fail "no data" "standard output was not the two missing-file lines: $(cat "$work/game.out")"

# A scale larger than the desktop (640x480 here) is lowered to the largest that fits, with
# one line saying so: x3 and x2 do not fit, so the window is the design's 480x272.
run_case Escape "$work/run" --landscape --scale 3
[ "$(cat "$work/game.log")" = "zelq-block: scale 3 does not fit the 640x480 desktop; using 1, the largest that does" ] ||
  fail "--scale 3" "standard error was: $(cat "$work/game.log")"

[ "$failures" -eq 0 ] && echo "window title and size fine; the game ended with status 0 on: ${ways[*]}; without data too; a scale too large lowered"
exit $((failures > 0))
