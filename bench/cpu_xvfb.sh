#!/usr/bin/env bash
# CPU use of the real game in a real (virtual) X window, read from /proc/PID/stat:
# SECONDS on the title screen, then SECONDS of play (a run started with Z, balls launched
# every few seconds, the paddle swept up and down). Prints the two figures and writes
# them to OUT as "cpu_title_percent N" / "cpu_play_percent N" lines. Then the ticks per
# second the game reaches in SECONDS of the same play in the design's window (landscape
# x1) and in the upright x3 window, as "ticks_per_s_landscape1 N" / "ticks_per_s_upright3 N".
# Usage: bench/cpu_xvfb.sh GAME_BINARY OUT [SECONDS]   (needs Xvfb and xdotool)
set -euo pipefail
game=$(realpath "$1")
out=$2
secs=${3:-20}
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d /tmp/zelq-cpu-XXXXXX)
xvfb_pid=""
game_pid=""
driver_pid=""
cleanup() {
  for p in $driver_pid $game_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private copy of the data: a run that ends saves its hi-score table there.
cp -r "$root/data" "$work/data"
[ -f "$root/ending01.png" ] && cp "$root/ending01.png" "$work/"

display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
# Tall enough for the upright x3 window (816x1440).
Xvfb "$display" -screen 0 1280x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# No settings file of the player's: the game opens the design's window.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"

# Audio through SDL's dummy driver: the mixer thread still runs, as with a sound card.
(cd "$work" && SDL_AUDIODRIVER=dummy exec "$game") >/dev/null 2>&1 &
game_pid=$!
window=$(xdotool search --sync --name "ZELQ - block" | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1

clock_ticks=$(getconf CLK_TCK)
# utime + stime of the game process, in clock ticks (its name has no spaces).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
measure() {
  local c0 c1 w0 w1
  c0=$(cpu_ticks); w0=$(date +%s.%N)
  sleep "$secs"
  c1=$(cpu_ticks); w1=$(date +%s.%N)
  awk -v c="$((c1 - c0))" -v hz="$clock_ticks" -v w0="$w0" -v w1="$w1" \
    'BEGIN { printf "%.2f", 100 * c / hz / (w1 - w0) }'
}

# A press must last past one 16 ms tick, or the game never sees the key held.
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }

# play_driver UP DOWN: launches and sweeps the paddle with the keys that move it in the
# window's view, until killed.
play_driver() {
  while true; do
    press z   # launch (or leave a game-over screen)
    xdotool keydown "$1"; sleep 0.7; xdotool keyup "$1"
    xdotool keydown "$2"; sleep 0.7; xdotool keyup "$2"
    sleep 1.4
  done
}

title=$(measure)

press z   # start a run; the stage begins after a one-second delay
sleep 2
play_driver Up Down &
driver_pid=$!
play=$(measure)

kill -0 "$game_pid" 2>/dev/null || { echo "the game ended during the measurement" >&2; exit 1; }
kill "$driver_pid" "$game_pid"
wait "$driver_pid" "$game_pid" 2>/dev/null || true
driver_pid=""
game_pid=""

# tick_rate UP DOWN ARGS...: ticks per second of a run of the game with ARGS through
# start-up, the title and SECONDS of play, from the count it reports when it quits.
tick_rate() {
  local up=$1 down=$2 line
  shift 2
  (cd "$work" && ZELQ_TICK_REPORT=1 SDL_AUDIODRIVER=dummy exec "$game" "$@") 2>"$work/ticks.log" >/dev/null &
  game_pid=$!
  window=$(xdotool search --sync --pid "$game_pid" --name "ZELQ - block" | head -n 1)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 1
  press z
  sleep 2
  play_driver "$up" "$down" &
  driver_pid=$!
  sleep "$secs"
  kill "$driver_pid"
  wait "$driver_pid" 2>/dev/null || true
  driver_pid=""
  xdotool windowfocus --sync "$window" key q 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  line=$(grep -o '[0-9]* ticks in [0-9]* ms' "$work/ticks.log")
  awk -v t="${line%% *}" -v ms="$(awk '{print $4}' <<<"$line")" 'BEGIN { printf "%.2f", t * 1000 / ms }'
}
landscape1=$(tick_rate Up Down --landscape --scale 1)
upright3=$(tick_rate Left Right --upright --scale 3)

printf 'cpu_title_percent %s\ncpu_play_percent %s\nticks_per_s_landscape1 %s\nticks_per_s_upright3 %s\n' \
  "$title" "$play" "$landscape1" "$upright3" | tee "$out"
