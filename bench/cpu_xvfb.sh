#!/usr/bin/env bash
# CPU use of the real game in a real (virtual) X window, read from /proc/PID/stat:
# SECONDS on the title screen, then SECONDS of play (a run started with Z, balls launched
# every few seconds, the paddle swept up and down). Beside it, on the same X server and
# over the same seconds, LBreakout2 (Debian's packaged block breaker, a different game)
# sits on its menu, so the machine's load weighs on both alike. Each phase is measured
# in 5-second pieces and the median piece taken. Prints the figures and the ratios and
# writes them to OUT as "cpu_title_percent N", "cpu_play_percent N" and
# "cpu_peer_menu_percent N" lines (the last missing when LBreakout2 is not installed).
# Then the ticks per second the game reaches, and its CPU, in SECONDS of the same play in
# the design's window (landscape x1) and in the upright x3 window: "ticks_per_s_landscape1
# N", "ticks_per_s_upright3 N", "cpu_play_upright3_percent N".
# Usage: bench/cpu_xvfb.sh GAME_BINARY OUT [SECONDS]   (needs Xvfb and xdotool)
set -euo pipefail
game=$(realpath "$1")
out=$2
secs=${3:-20}
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d /tmp/zelq-cpu-XXXXXX)
peer=${ZELQ_PEER_GAME:-/usr/games/lbreakout2}
xvfb_pid=""
game_pid=""
peer_pid=""
driver_pid=""
cleanup() {
  for p in $driver_pid $game_pid $peer_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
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

# The peer first, with a home of its own (it writes its settings there), left on its menu.
if [ -x "$peer" ]; then
  mkdir -p "$work/peer-home"
  (cd "$work" && HOME="$work/peer-home" SDL_AUDIODRIVER=dummy exec "$peer") >/dev/null 2>&1 &
  peer_pid=$!
  xdotool search --sync --name "LBreakout2" >/dev/null
else
  echo "note: $peer not installed, measuring ZELQ block alone" >&2
fi

# Audio through SDL's dummy driver: the mixer thread still runs, as with a sound card.
(cd "$work" && SDL_AUDIODRIVER=dummy exec "$game") >/dev/null 2>&1 &
game_pid=$!
window=$(xdotool search --sync --name "ZELQ - block" | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1

clock_ticks=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks (the names have no spaces).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
pieces=$(( secs / 5 > 0 ? secs / 5 : 1 ))
piece_secs=$(awk -v s="$secs" -v n="$pieces" 'BEGIN { print s / n }')
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Measures the game (and the peer) in pieces; sets game_percent and peer_percent to the
# median pieces.
measure() {
  local i c0 c1 p0 p1 w0 w1 games="" peers=""
  for i in $(seq "$pieces"); do
    c0=$(cpu_ticks "$game_pid"); p0=0
    [ -n "$peer_pid" ] && p0=$(cpu_ticks "$peer_pid")
    w0=$(date +%s.%N)
    sleep "$piece_secs"
    c1=$(cpu_ticks "$game_pid"); p1=0
    [ -n "$peer_pid" ] && p1=$(cpu_ticks "$peer_pid")
    w1=$(date +%s.%N)
    games+=$(awk -v c="$((c1 - c0))" -v hz="$clock_ticks" -v w0="$w0" -v w1="$w1" \
      'BEGIN { printf "%.2f", 100 * c / hz / (w1 - w0) }')$'\n'
    peers+=$(awk -v c="$((p1 - p0))" -v hz="$clock_ticks" -v w0="$w0" -v w1="$w1" \
      'BEGIN { printf "%.2f", 100 * c / hz / (w1 - w0) }')$'\n'
  done
  game_percent=$(printf '%s' "$games" | median)
  peer_percent=$(printf '%s' "$peers" | median)
}

# A press must last past one 16 ms tick, or the game never sees the key held.
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }

measure
title=$game_percent
peer_title=$peer_percent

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

press z   # start a run; the stage begins after a one-second delay
sleep 2
play_driver Up Down >/dev/null 2>&1 &
driver_pid=$!
measure
play=$game_percent
peer_play=$peer_percent

kill -0 "$game_pid" 2>/dev/null || { echo "the game ended during the measurement" >&2; exit 1; }
kill "$driver_pid" "$game_pid"
wait "$driver_pid" "$game_pid" 2>/dev/null || true
driver_pid=""
game_pid=""

# tick_rate UP DOWN ARGS...: a run of the game with ARGS through start-up, the title and
# SECONDS of play; sets rate to its ticks per second, from the count it reports when it
# quits, and cpu to its CPU during the play.
tick_rate() {
  local up=$1 down=$2 line c0 c1 w0 w1
  shift 2
  (cd "$work" && ZELQ_TICK_REPORT=1 SDL_AUDIODRIVER=dummy exec "$game" "$@") 2>"$work/ticks.log" >/dev/null &
  game_pid=$!
  window=$(xdotool search --sync --pid "$game_pid" --name "ZELQ - block" | head -n 1)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 1
  press z
  sleep 2
  play_driver "$up" "$down" >/dev/null 2>&1 &
  driver_pid=$!
  c0=$(cpu_ticks "$game_pid"); w0=$(date +%s.%N)
  sleep "$secs"
  c1=$(cpu_ticks "$game_pid"); w1=$(date +%s.%N)
  cpu=$(awk -v c="$((c1 - c0))" -v hz="$clock_ticks" -v w0="$w0" -v w1="$w1" \
    'BEGIN { printf "%.2f", 100 * c / hz / (w1 - w0) }')
  kill "$driver_pid"
  wait "$driver_pid" 2>/dev/null || true
  driver_pid=""
  xdotool windowfocus --sync "$window" key q 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  line=$(grep -o '[0-9]* ticks in [0-9]* ms' "$work/ticks.log")
  rate=$(awk -v t="${line%% *}" -v ms="$(awk '{print $4}' <<<"$line")" 'BEGIN { printf "%.2f", t * 1000 / ms }')
}
tick_rate Up Down --landscape --scale 1
landscape1=$rate
tick_rate Left Right --upright --scale 3
upright3=$rate
upright3_cpu=$cpu

{
  printf 'cpu_title_percent %s\ncpu_play_percent %s\n' "$title" "$play"
  if [ -n "$peer_pid" ]; then
    kill -0 "$peer_pid" 2>/dev/null || { echo "the peer ended during the measurement" >&2; exit 1; }
    awk -v a="$peer_title" -v b="$peer_play" 'BEGIN { printf "cpu_peer_menu_percent %.2f\n", (a + b) / 2 }'
  fi
  printf 'ticks_per_s_landscape1 %s\nticks_per_s_upright3 %s\ncpu_play_upright3_percent %s\n' \
    "$landscape1" "$upright3" "$upright3_cpu"
} | tee "$out"
if [ -n "$peer_pid" ]; then
  awk -v t="$title" -v p="$play" -v a="$peer_title" -v b="$peer_play" 'BEGIN {
    printf "peer menu during the title %.2f %%, during play %.2f %%\n", a, b
    printf "title / peer menu %.3f, play / peer menu %.3f (same seconds)\n", t / a, p / b }'
fi
