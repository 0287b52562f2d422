# Shared by the window tests (sourced): a private virtual X server, a scratch copy of
# the game's files to run it in, and waiting for the game's window. Sets work, DISPLAY
# and the SDL drivers; the caller's EXIT trap must call xvfb_env_cleanup. The screen is
# 640x480 unless XVFB_SCREEN says otherwise (WIDTHxHEIGHT).
# Exits 77 (reported as skipped) only when no X server can be started.
SKIP=77
TITLE="ZELQ - block"

for tool in Xvfb xwininfo xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed, no X server to test the window on"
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

# -displayfd lets the server pick a free display number, so parallel runs never clash.
# -noreset: by default the server resets when its last client leaves, and a game started
# right after the previous one ended could find no server to talk to.
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-640x480}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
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
  wid=
  # Generous waits: a sanitizer build on a busy machine starts slowly.
  for _ in $(seq 300); do
    wid=$(xdotool search --name "^${TITLE}\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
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
