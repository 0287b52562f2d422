# Shared by the window tests (sourced): a private virtual X server, a scratch copy of
# the game's files to run it in, and waiting for the game's window. Sets work, DISPLAY
# and the SDL drivers; the caller's EXIT trap must call xvfb_env_cleanup. The screen is
# 640x480 unless XVFB_SCREEN says otherwise (WIDTHxHEIGHT).
# XVFB_NEEDS names further tools a test cannot do without (say "import convert compare").
# Exits 77 (reported as skipped) only when no X server can be started or a tool is missing.
SKIP=77
TITLE="ZELQ - block"

for tool in Xvfb xwininfo xdotool ${XVFB_NEEDS:-}; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed, the window cannot be tested"
    exit $SKIP
  fi
done

failures=0
fail() {
  echo "FAIL ($1): $2"
  failures=$((failures + 1))
}

work=$(mktemp -d)
xvfb_pid=
game_pid=
xvfb_env_cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
xvfb_start "$work" "${XVFB_SCREEN:-640x480}x24" >"$work/xvfb.out" || {
  echo "SKIPPED: no X server could be started:"
  cat "$work/xvfb.out"
  exit $SKIP
}
# No settings file of the player's is read or written; without one the game opens the
# design's window.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
# In a sanitizer build, leaks inside the X and SDL libraries are not ours to fix.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}

# Copies the game's files into a fresh folder $1, so the game may write its
# data/hiscore.dat there and the tree stays clean.
copy_game_files() {
  mkdir -p "$1/data"
  [ -d "$root/data" ] && cp -r "$root/data/." "$1/data/"
  [ -f "$root/ending01.png" ] && cp "$root/ending01.png" "$1/"
  return 0
}

# Waits for the window of the game running as $game_pid and sets wid to it; wid stays
# empty when the game ended first or no window came.
wait_window() {
  wid=$(window_wait "$game_pid" "$TITLE")
}

# Waits up to 20 s for the game to end and sets status to its exit status, or to
# "running" (after killing it) when it did not end.
wait_exit() {
  for _ in $(seq 200); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    status=running
  else
    wait "$game_pid"
    status=$?
  fi
  game_pid=
}
