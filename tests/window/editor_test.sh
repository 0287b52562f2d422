#!/usr/bin/env bash
# The stage editor in a real (virtual) X window, upright at scale 2: keys 1 and Ctrl+S
# save a layout whose first line starts with 1; F5 plays that stage, shown as the
# simulator shows the same stage code; Escape comes back to the editor as it was, and a
# second Escape with nothing unsaved quits. With an unsaved change the window's close
# button first only warns, the second close quits without saving. A focus change pauses
# nothing while editing; the F5 run paused with P still answers SIGTERM and the close
# button. At the game's scale 1 the editor opens at 2. Exits 77 (reported as
# skipped) only when no X server can be started.
# Usage: editor_test.sh path/to/zelq-block path/to/zelq-block-sim repo-root [path/to/zelq-send-close]
set -u
game=$(realpath "$1")
sim=$(realpath "$2")
root=$3
send_close=${4:-}
XVFB_SCREEN=1280x1024
XVFB_NEEDS="import convert compare"
. "$(dirname "$0")/xvfb_env.sh"
trap xvfb_env_cleanup EXIT
copy_game_files "$work/run"

shot() { import -window "$wid" "$1" 2>/dev/null; }
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }
# The upright x2 window back in frame pixels, 480x272, as the simulator saves them.
as_frame() { convert "$1" -sample 50% -rotate 90 "$2"; }
# Covers a frame rectangle (x0,y0 x1,y1) in black: what may differ by timing alone.
cover() { convert "$1" -fill black -draw "rectangle $2" "$3"; }
differing() { compare -metric AE "$1" "$2" null: 2>&1; }
# wait_exit, but a game that ignores SIGTERM (a paused editor once did) is killed
# outright after the same 20 s, so the test goes on and says so.
wait_end() {
  for _ in $(seq 200); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  local killed=0
  kill -0 "$game_pid" 2>/dev/null && kill -KILL "$game_pid" 2>/dev/null && killed=1
  wait_exit
  [ "$killed" = 1 ] && status=running
}
# Starts the editor with the given arguments and gives its window the focus.
start_editor() {
  (cd "$work/run" && exec "$game" "$@") >"$work/game.log" 2>&1 &
  game_pid=$!
  wait_window
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}
# Sends the close request twice: the first (with an unsaved change) must only warn, the
# second must end the editor with status 0. $1 names the check.
close_twice() {
  "$send_close" "$wid" || fail "$1" "could not send the close request"
  sleep 0.5
  kill -0 "$game_pid" 2>/dev/null || fail "$1" "the first close with an unsaved change ended the editor"
  "$send_close" "$wid" || fail "$1" "could not send the second close request"
  wait_end
  [ "$status" = 0 ] || fail "$1" "the second close did not end the editor with status 0: $status"
}

(cd "$work/run" && exec "$game" --upright --scale 2 --edit mine.dat) >"$work/game.log" 2>&1 &
game_pid=$!
wait_window
if [ -z "$wid" ]; then
  fail start "no editor window appeared"
  cat "$work/game.log"
  exit 1
fi
xdotool windowfocus --sync "$wid"
sleep 0.5
size=$(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
[ "$size" = 544x960 ] || fail size "the editor's window is $size, not 544x960"

# 1 places kind 1 under the cursor (the top cell of the right-hand column), Ctrl+S saves.
press 1
xdotool key ctrl+s
for _ in $(seq 50); do [ -s "$work/run/mine.dat" ] && break; sleep 0.1; done
first=$(head -n 1 "$work/run/mine.dat" 2>/dev/null)
[ "${first:0:1}" = 1 ] || fail save "the saved file's first line is \"$first\", not one starting with 1"
[ "$(wc -l <"$work/run/mine.dat" 2>/dev/null)" = 24 ] || fail save "the saved file has not 24 lines"

# The editor's picture before F5; the blinking cursor cell is left out of comparisons.
sleep 0.3
shot "$work/editor.png"
as_frame "$work/editor.png" "$work/editor_frame.png"
cursor="400,8 415,39"
cover "$work/editor_frame.png" "$cursor" "$work/editor_a.png"

# F5: the stage with the real rules, as the simulator plays the same code. The start
# banner and the stage number go away after 90 ticks; they are left out too.
press F5
sleep 0.6
shot "$work/play.png"
as_frame "$work/play.png" "$work/play_frame.png"
: >"$work/no_input.txt"  # no buttons: scripts must be regular files
(cd "$work/run" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$sim" --data . --input "$work/no_input.txt" \
  --play-code 1 --ticks 40 --shot 40:"$work/sim.bmp") >"$work/sim.log" 2>&1 ||
  fail play "the simulator did not run: $(cat "$work/sim.log")"
banner="278,74 313,197"
cover "$work/play_frame.png" "$banner" "$work/play_a.png"
cover "$work/sim.bmp" "$banner" "$work/sim_a.png"
d=$(differing "$work/play_a.png" "$work/sim_a.png")
[ "$d" = 0 ] || fail play "after F5 the window differs from the simulator's stage in $d pixels"

# Escape ends the play and brings the editor back as it was.
press Escape
sleep 0.5
shot "$work/back.png"
as_frame "$work/back.png" "$work/back_frame.png"
cover "$work/back_frame.png" "$cursor" "$work/back_a.png"
d=$(differing "$work/back_a.png" "$work/editor_a.png")
[ "$d" = 0 ] || fail back "after Escape the editor differs from before F5 in $d pixels"
kill -0 "$game_pid" 2>/dev/null || fail back "the game ended on the Escape that left the play"

# Nothing unsaved: one Escape quits.
press Escape
wait_exit
[ "$status" = 0 ] || fail quit "the editor did not end with status 0 on Escape: $status"

# An unsaved change, then the window's close button: the first close only warns.
if [ -x "$send_close" ]; then
  start_editor --upright --scale 2 --edit mine.dat
  press 2
  sleep 0.3
  close_twice close
  first=$(head -n 1 "$work/run/mine.dat" 2>/dev/null)
  [ "${first:0:1}" = 1 ] || fail close "closing saved the change: the first line is \"$first\""
else
  echo "NOTE: no close-request helper built (X11 headers missing); closing the editor is not tested"
fi

# Editing has no clock: the focus going away and coming back pauses nothing, and the
# keys after it edit and save. The game's scale is 1 (one "-" made it so): the editor
# still opens at 2, and the settings keep the game's 1.
mkdir -p "$XDG_CONFIG_HOME/zelq-block"
printf 'scale 1\n' >"$XDG_CONFIG_HOME/zelq-block/settings"
start_editor --edit focus.dat
size=$(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
[ "$size" = 960x544 ] || fail size "the editor at the game's scale 1 opened $size, not 960x544"
root_window=$(xwininfo -root | awk '/Window id:/ {print $4}')
xdotool windowfocus --sync "$root_window" 2>/dev/null || xdotool windowfocus "$root_window"
sleep 0.3
xdotool windowfocus --sync "$wid"
sleep 0.3
press 2
xdotool key ctrl+s
for _ in $(seq 50); do [ -s "$work/run/focus.dat" ] && break; sleep 0.1; done
first=$(head -n 1 "$work/run/focus.dat" 2>/dev/null)
[ "${first:0:1}" = 2 ] || fail focus "after a focus change the keys did not edit and save: \"$first\""
press Escape
wait_end
[ "$status" = 0 ] || fail focus "the editor did not end with status 0 on Escape: $status"
grep -qx 'scale 1' "$XDG_CONFIG_HOME/zelq-block/settings" ||
  fail size "the game's scale was not kept: $(cat "$XDG_CONFIG_HOME/zelq-block/settings")"

# While the F5 run stands paused (P), SIGTERM still ends an editor with nothing unsaved.
start_editor --edit focus.dat
press F5
sleep 0.5
press p
sleep 0.5
kill -TERM "$game_pid"
wait_end
[ "$status" = 0 ] || fail paused "SIGTERM to the paused F5 run did not end the editor with status 0: $status"

# And the close button: with an unsaved change the first close ends the run and warns,
# the second quits without saving.
if [ -x "$send_close" ]; then
  start_editor --edit focus.dat
  press 7
  press F5
  sleep 0.5
  press p
  sleep 0.5
  close_twice paused
  first=$(head -n 1 "$work/run/focus.dat" 2>/dev/null)
  [ "${first:0:1}" = 2 ] || fail paused "closing saved the change: the first line is \"$first\""
fi

# ZELQ_KEEP_SHOTS=DIR keeps the pictures (the README's editor picture comes from here).
[ -n "${ZELQ_KEEP_SHOTS:-}" ] && mkdir -p "$ZELQ_KEEP_SHOTS" && cp "$work"/*.png "$work"/*.bmp "$ZELQ_KEEP_SHOTS"/
[ "$failures" -gt 0 ] && exit 1
echo "editor window: all checks passed"
