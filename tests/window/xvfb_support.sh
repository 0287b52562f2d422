#!/usr/bin/env bash
# Sourced by the window tests: the tools they need, a work folder removed on exit, a
# virtual X server on a free display, and a copy of the game's files to run it in.
#   xvfb_start TOOLS... -- WIDTHxHEIGHT   exits 77 (skipped) when a tool or the server is missing
# Sets work (the folder; the game runs in $work/run), DISPLAY, xvfb_pid; the caller sets
# game_pid while a game runs, and the exit trap ends both. Needs $root: the tree's top.
SKIP=77
work=
xvfb_pid=
game_pid=
failures=0

xvfb_cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "$work" ] && rm -rf "$work"
}

fail() {
  echo "FAIL ($1): $2"
  failures=$((failures + 1))
}

xvfb_start() {
  local tool
  while [ "$1" != "--" ]; do
    tool=$1
    shift
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed, no X server to test the window on"
      exit $SKIP
    fi
  done
  local size=$2
  work=$(mktemp -d)
  trap xvfb_cleanup EXIT
  # -displayfd lets the server pick a free display number, so parallel runs never clash.
  # -noreset: by default the server resets when its last client leaves, and a game
  # started right after the previous one ended could find no server to talk to.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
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
  # In a sanitizer build, leaks inside the X and SDL libraries are not ours to fix.
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
  # The game reads its files relative to the working directory and may write
  # data/hiscore.dat; it runs on a copy so the tree stays clean.
  mkdir -p "$work/run/data"
  [ -d "$root/data" ] && cp -r "$root/data/." "$work/run/data/"
  [ -f "$root/ending01.png" ] && cp "$root/ending01.png" "$work/run/"
}
