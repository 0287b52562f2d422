# Sourced by the tests that run the real game under a virtual X server.

# session_begin: makes the work folder $work and, for the end of the script, ends the game
# ($game_pid) and the server ($xvfb_pid) if they still run and removes the folder.
session_begin() {
  work=$(mktemp -d)
  xvfb_pid=
  game_pid=
  trap session_end EXIT
}
session_end() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}

# xvfb_start DIR SCREEN: starts Xvfb with one screen of SCREEN (e.g. 640x480x24) on a
# display it picks itself, so parallel runs never clash; sets xvfb_pid, DISPLAY and SDL's
# drivers (x11 video, dummy audio). Returns 1 with the server's log on standard output
# when no server could be started.
# -noreset: by default the server resets when its last client leaves, and a game started
# right after the previous one ended could find no server to talk to.
xvfb_start() {
  local dir=$1 screen=$2
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    cat "$dir/xvfb.log"
    return 1
  fi
  export DISPLAY=":$(cat "$dir/display")"
  export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
}

# window_wait PID TITLE: prints the id of the first window named TITLE, waiting up to 30 s
# (a sanitizer build on a busy machine starts slowly) while process PID lives; prints
# nothing when none appears.
window_wait() {
  local pid=$1 title=$2 wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  printf '%s' "$wid"
}

# process_wait_end PID: waits up to 20 s for process PID to end; false if it still runs.
process_wait_end() {
  for _ in $(seq 200); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}
