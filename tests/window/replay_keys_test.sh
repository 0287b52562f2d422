#!/usr/bin/env bash
# The replay keys in a real (virtual) X window, upright at scale 2, against the
# simulator's pictures of the same recording: 4 plays at x8 into the run, P pauses it and
# the picture stands, each full stop steps exactly one tick (counted back from the tick the
# game reports at its end), a speed key while paused shows its marker at once, and Home
# takes the paused run back to its first tick. A
# paused window shows its picture dimmed, so the simulator's picture is dimmed the same
# way (each colour halved) before comparing; the PAUSE words and the REPLAY marker are
# left out. Each key is waited for in the picture, never by a guess at the time. Exits 77
# (reported as skipped) only when no X server can be started.
# Usage: replay_keys_test.sh path/to/zelq-block path/to/zelq-block-sim repo-root
set -u
game=$(realpath "$1")
sim=$(realpath "$2")
root=$3
XVFB_SCREEN=1280x1024
XVFB_NEEDS="import convert compare"
. "$(dirname "$0")/xvfb_env.sh"
trap xvfb_env_cleanup EXIT
copy_game_files "$work/run"
run=$work/run/data/demo.rec  # a whole run on the game's own stages, shipped with it

shot() { import -window "$wid" "$1" 2>/dev/null; }
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }
# The upright x2 window back in frame pixels, 480x272, as the simulator saves them.
as_frame() { convert "$1" -sample 50% -rotate 90 "$2"; }
# Leaves out, in black, the band of the PAUSE words across the middle and the REPLAY
# marker past the score's digits (frame rectangles x0,y0 x1,y1).
cover() { convert "$1" -fill black -draw "rectangle 200,0 280,271" -draw "rectangle 456,186 472,250" "$2"; }
# The REPLAY marker's box in the upright x2 window (past the score, at the top right).
marker_of() { convert "$1" -crop 114x22+380+20 +repage "$2"; }
differing() { compare -metric AE "$1" "$2" null: 2>&1; }
# The simulator's picture of tick $1 of the run, dimmed as a paused window shows it, in $2.
sim_paused() {
  (cd "$work/run" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$sim" --data . --input "$run" \
    --ticks "$1" --shot "$1:$work/sim.bmp") >"$work/sim.log" 2>&1 ||
    { fail "sim" "the simulator did not run: $(cat "$work/sim.log")"; return; }
  convert "$work/sim.bmp" -depth 8 -fx 'floor(u*255/2)/255' "$work/sim_dim.png"
  cover "$work/sim_dim.png" "$2"
}
# The window shot $1 against the simulator's paused picture of tick $2; $3 names the check.
matches_tick() {
  as_frame "$1" "$work/frame.png"
  cover "$work/frame.png" "$work/frame_a.png"
  sim_paused "$2" "$work/sim_a.png"
  local d
  d=$(differing "$work/frame_a.png" "$work/sim_a.png")
  [ "$d" = 0 ] || fail "$3" "the window ($(basename "$1")) differs from the simulator's tick $2 in $d pixels"
}
# Waits (at most 10 s) until the window shows a picture other than shot $1, and shoots it
# into $2: a key the game has seen, so the next press is never read in the same batch.
wait_changed() {
  for _ in $(seq 50); do
    shot "$2"
    [ "$(differing "$1" "$2")" != 0 ] && return 0
    sleep 0.2
  done
  return 1
}
# Waits (at most 10 s) until two shots 0.3 s apart are the same picture, the last in $1.
wait_still() {
  shot "$1"
  for _ in $(seq 30); do
    sleep 0.3
    shot "$work/still.png"
    [ "$(differing "$1" "$work/still.png")" = 0 ] && return 0
    mv "$work/still.png" "$1"
  done
  return 1
}
# Starts the replay with the tick report on and gives its window the focus.
start_replay() {
  (cd "$work/run" && ZELQ_TICK_REPORT=1 exec "$game" --upright --scale 2 --replay "$run") >"$work/game.log" 2>&1 &
  game_pid=$!
  wait_window
  if [ -z "$wid" ]; then
    fail start "no replay window appeared: $(cat "$work/game.log")"
    exit 1
  fi
  xdotool windowfocus --sync "$wid"
}
# Ends the game with Escape; sets reported to the ticks it reported at its end.
end_replay() {
  xdotool key Escape
  wait_exit
  [ "$status" = 0 ] || fail "$1" "exit status $status: $(cat "$work/game.log")"
  reported=$(sed -n 's/^zelq-block: \([0-9]*\) ticks in .*/\1/p' "$work/game.log")
}

# --- P pauses and the picture stands; each full stop is one tick --------------------------
start_replay
press 4  # x8: well into the run, where every tick moves the picture, before the pause
sleep 1
press p
wait_still "$work/paused.png" || fail pause "the paused replay's picture did not stand still"
cp "$work/paused.png" "$work/step0.png"
for i in 1 2 3; do
  press period
  wait_changed "$work/step$((i - 1)).png" "$work/step$i.png" || fail steps "full stop $i did not move the paused run"
done
end_replay steps
if [ -z "$reported" ]; then
  fail steps "the game reported no ticks: $(cat "$work/game.log")"
else
  # The game's count ends with the three steps: the paused picture is tick N - 3 and
  # the stepped one tick N, so three full stops were three ticks, no more and no fewer.
  matches_tick "$work/paused.png" $((reported - 3)) steps
  matches_tick "$work/step3.png" "$reported" steps
fi

# --- a speed key while paused: the marker says the new speed at once ----------------------
start_replay
press 3  # x4: the marker as it reads at that speed, while the run plays
sleep 1
shot "$work/x4.png"
marker_of "$work/x4.png" "$work/marker_x4.png"
press 1
sleep 0.5
press p
wait_still "$work/paused_x1.png" || fail speed "the paused replay's picture did not stand still"
press 3
if wait_changed "$work/paused_x1.png" "$work/paused_x4.png"; then
  marker_of "$work/paused_x4.png" "$work/marker_paused.png"
  d=$(differing "$work/marker_x4.png" "$work/marker_paused.png")
  [ "$d" = 0 ] || fail speed "the paused marker differs from REPLAY x4 in $d pixels"
else
  fail speed "3 while paused did not redraw the marker"
fi
end_replay speed

# --- Home, paused: the run from its first tick, stepped from there ------------------------
start_replay
press 4
sleep 1
press p
wait_still "$work/paused.png" || fail home "the paused replay's picture did not stand still"
press Home
wait_changed "$work/paused.png" "$work/home0.png" || fail home "Home did not change the paused picture"
for _ in 1 2 3 4 5; do
  press period
  sleep 0.3
done
shot "$work/home.png"
# The title stands from tick 3 to 10: five steps after Home show what tick 5 shows.
matches_tick "$work/home.png" 5 home
end_replay home

[ "$failures" = 0 ] && echo "replay keys in the window: all checks passed"
exit $((failures > 0))
