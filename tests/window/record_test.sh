#!/usr/bin/env bash
# The real game under a virtual X server, driven with xdotool: a run recorded with
# --record replays in the simulator to the same score at the same tick, replays in the
# window to the same recording while live keys are ignored, a malformed recording is
# refused as the simulator refuses it, and the mouse pointer steers the paddle, in the
# upright view too after F10 has turned the window.
# Exits 77 (reported as skipped) only when no X server can be started.
# Usage: record_test.sh path/to/zelq-block path/to/zelq-block-sim repo-root
set -u
game=$1
sim=$2
root=$3
. "$(dirname "$0")/xvfb_env.sh"
trap xvfb_env_cleanup EXIT
copy_game_files "$work/run"


# Ticks a recording holds so far: the sum of its counts.
ticks_in() { awk '!/^#/ && NF == 2 { n += $1 } END { print n + 0 }' "$1"; }
# Its runs with neighbours of the same mask joined, one "count mask" per line.
runs_of() {
  awk '!/^#/ && NF == 2 { if ($2 == m) { n += $1 } else { if (n) print n, m; m = $2; n = $1 } }
       END { if (n) print n, m }' "$1"
}
# Waits until the game has recorded at least $2 ticks into $1 (at most 60 s).
wait_ticks() {
  for _ in $(seq 600); do
    [ "$(ticks_in "$1")" -ge "$2" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Holds key $1 down long enough for several ticks to see it.
press() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; }

# Starts the game in the run folder with the given arguments and waits for its window.
start_game() {
  (cd "$work/run" && exec "$game" "$@") >"$work/game.log" 2>&1 &
  game_pid=$!
  wait_window
  [ -n "$wid" ] && xdotool windowfocus --sync "$wid"
}

# Ends the game with Escape and checks that it ended with status 0.
quit_game() {
  xdotool key Escape
  wait_exit
  [ "$status" = 0 ] || { fail "$1" "exit status $status"; cat "$work/game.log"; }
}

# Runs the simulator over a recording with a fresh copy of the files; trace in $2.
sim_trace() {
  rm -rf "$work/sim"
  copy_game_files "$work/sim"
  "$sim" --data "$work/sim" --input "$1" --trace "$2"
}

# --- Record a run: Return starts it, a ball is launched, Escape ends it ---------------
rec=$work/run.rec
start_game --record "$rec"
if [ -z "$wid" ]; then
  fail record "no window"
  cat "$work/game.log"
  exit 1
fi
wait_ticks "$rec" 30
press Return
wait_ticks "$rec" 180      # the start delay is over and the stage is on
press Up
press z
wait_ticks "$rec" 260
[ "$(ticks_in "$rec")" -ge 260 ] || fail record "the recording is not written out as the game runs"
wait_ticks "$rec" 520      # long enough for the ball to break blocks
quit_game record
trailer=$(tail -n 1 "$rec")
if [[ $trailer =~ ^#\ end\ tick\ ([0-9]+)\ score\ ([0-9]+)$ ]]; then
  n=${BASH_REMATCH[1]}
  s=${BASH_REMATCH[2]}
  [ "$n" -eq "$(ticks_in "$rec")" ] || fail record "the trailer says $n ticks, the file holds $(ticks_in "$rec")"
  [ "$s" -gt 0 ] || fail record "no score in $n ticks: the run did not reach play"
  grep -q ' 0x010$' "$rec" || fail record "Return did not press BTN_1"
  # The simulator replays it to the same score at the same tick.
  if sim_trace "$rec" "$work/trace.jsonl"; then
    last=$(tail -n 1 "$work/trace.jsonl")
    [[ $last == "{\"t\": $n,"* ]] || fail simulator "the trace does not end at tick $n"
    sim_score=$(grep -o '"score": [0-9-]*' <<<"$last" | tail -n 1 | cut -d' ' -f2)
    [ "$sim_score" = "$s" ] || fail simulator "score $sim_score at tick $n, the game said $s"
  else
    fail simulator "the simulator refused the recording"
  fi
  echo "recorded $n ticks, score $s; the simulator agrees"
else
  fail record "no trailer line: $trailer"
fi

# --- Replay it in the window, pressing keys that must change nothing -------------------
rec2=$work/replayed.rec
hiscores_before=$(cat "$work/run/data/hiscore.dat" 2>/dev/null)
start_game --replay "$rec" --record "$rec2"
if [ -n "$wid" ]; then
  sleep 1
  press Down
  press x
  xdotool mousemove --window "$wid" 240 20
  wait_exit  # the replay ends the game by itself
  [ "$status" = 0 ] || fail replay "exit status $status at the end of the replay"
  [ "$(tail -n 1 "$rec2")" = "$trailer" ] || fail replay "replayed to \"$(tail -n 1 "$rec2")\", not \"$trailer\""
  [ "$(runs_of "$rec2")" = "$(runs_of "$rec")" ] || fail replay "live input reached the replayed run"
  [ "$(cat "$work/run/data/hiscore.dat" 2>/dev/null)" = "$hiscores_before" ] ||
    fail replay "the replay wrote the ranking"
else
  fail replay "no window"
fi

# --- A malformed recording is refused with the simulator's message ---------------------
printf '10 0x10\n5 0x10 7\n' >"$work/bad.rec"
(cd "$work/run" && exec "$game" --replay "$work/bad.rec") >/dev/null 2>"$work/bad.err"
status=$?
"$sim" --data "$work/run" --input "$work/bad.rec" >/dev/null 2>"$work/bad.sim.err"
[ "$status" -eq 2 ] || fail malformed "exit status $status, not 2"
game_says=$(sed 's/^zelq-block: //' "$work/bad.err")
sim_says=$(sed 's/^zelq-block-sim: //' "$work/bad.sim.err")
[ -n "$game_says" ] && [ "$game_says" = "$sim_says" ] ||
  fail malformed "the game says \"$game_says\", the simulator \"$sim_says\""

# --- The pointer steers the paddle, landscape and upright; --no-mouse turns that off -----
# Prints, for a recorded run, the paddle's centre on the frame (px) at its highest, at
# the end, and the number of times it turned round.
paddle_track() {
  sim_trace "$1" "$work/mouse.jsonl" || return 1
  grep -o '"paddle_y": [0-9-]*' "$work/mouse.jsonl" |
    awk '{ y = int($2 / 1024) + 8
           if (lo == "" || y < lo) lo = y
           if (last != "" && y != last) { d = y < last ? -1 : 1; if (dir && d != dir) turns++; dir = d }
           last = y }
         END { print lo, last, turns + 0 }'
}
# One recorded run steered by the pointer. The pointer rests at screen point ($2, $3)
# when the window opens, F10 turns the window when $4 is "turn", Return starts the game,
# and the pointer goes to window point ($5, $6) at tick 150 and ($7, $8) at tick 250;
# further arguments go to the game. Sets lo, last and turns (paddle_track); returns 1
# when no window came.
pointer_run() {
  local how=$1 rest_x=$2 rest_y=$3 turn=$4 x1=$5 y1=$6 x2=$7 y2=$8
  shift 8
  local rec=$work/$how.rec
  xdotool mousemove "$rest_x" "$rest_y"
  start_game --record "$rec" "$@"
  [ -n "$wid" ] || { fail "$how" "no window"; return 1; }
  wait_ticks "$rec" 20
  if [ "$turn" = turn ]; then
    press F10
    local size
    size=$(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [ "$size" = 272x480 ] || fail "$how" "after F10 the window is $size, not 272x480"
  fi
  press Return
  wait_ticks "$rec" 150
  xdotool mousemove --window "$wid" "$x1" "$y1"
  wait_ticks "$rec" 250
  xdotool mousemove --window "$wid" "$x2" "$y2"
  wait_ticks "$rec" 350
  quit_game "$how"
  read -r lo last turns < <(paddle_track "$rec")
}
# The paddle went from 136 up to the pointer at frame y 40, then down to it at 230 (32
# and 64 ticks at 3 px a tick), turning round once.
followed_up_then_down() {
  [ "${lo:-0}" -ge 38 ] && [ "${lo:-0}" -le 42 ] || fail "$1" "the paddle went up to y $lo, not to the pointer at 40"
  [ "${last:-0}" -ge 228 ] && [ "${last:-0}" -le 232 ] || fail "$1" "the paddle ended at y $last, not at the pointer at 230"
  [ "${turns:-0}" -eq 1 ] || fail "$1" "the paddle turned round $turns times, not once"
  echo "$1: the paddle followed the pointer up to y $lo and down to y $last"
}
# The window opens under a resting pointer below the paddle: that alone must not steer,
# so the paddle's first move is up to where the pointer goes next.
pointer_run mouse 100 200 keep 300 40 200 230 && followed_up_then_down mouse
if pointer_run no-mouse 100 200 keep 300 40 200 230 --no-mouse; then
  [ "${lo:-0}" -eq 136 ] && [ "${last:-0}" -eq 136 ] || fail no-mouse "the paddle moved ($lo..$last) with --no-mouse"
fi
# After a turn (F10) the paddle's track runs across the window (frame y is window x), so
# where the pointer goes across the window decides where the paddle goes; a game still
# reading it by the landscape picture would chase its height instead (300, then 100).
# The pointer starts outside the window, so its first move is the one that brings it
# in, and that alone must steer.
pointer_run upright 600 400 turn 40 300 230 100 && followed_up_then_down upright
rm -rf "$HOME"  # F10 saved the turn as the player's choice

[ "$failures" -eq 0 ] && echo "record, replay, refusal and mouse steering fine"
exit $((failures > 0))
