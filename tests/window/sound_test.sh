#!/usr/bin/env bash
# The sound levels in the real game under a virtual X server, with SDL's disk audio
# driver writing the mix to a file (signed 16-bit, stereo, 22050 Hz): the stage music at
# --music 30 against --music 100, --mute, and M pressed twice in the middle of the tune
# (2.5 s apart; at least 1 s of silence is asked for).
# Effects are at 0 in the music runs, so the files hold the music alone. Exits 77
# (reported as skipped) only when no X server can be started.
# Usage: sound_test.sh path/to/zelq-block repo-root
set -u
game=$(realpath "$1")
root=$2
if ! command -v python3 >/dev/null; then
  echo "SKIPPED: python3 is not installed"
  exit 77
fi
XVFB_SCREEN=1280x1024  # the pointer rests outside the window
. "$(dirname "$0")/xvfb_env.sh"
trap xvfb_env_cleanup EXIT
copy_game_files "$work/run"

# run NAME SECONDS [m-AT m-AT] -- ARGS...: starts the game writing its mix to
# $work/NAME.raw, starts a run with Z and launches the first ball with Z once the stage
# is up (the stage music begins with it), presses M at each AT seconds after the launch,
# and quits with Escape SECONDS after it.
run() {
  local name=$1 seconds=$2
  shift 2
  local presses=()
  while [ "$1" != -- ]; do presses+=("$1"); shift; done
  shift
  (cd "$work/run" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" SDL_DISKAUDIODELAY=20 \
    exec "$game" "$@") >"$work/$name.log" 2>&1 &
  game_pid=$!
  wait_window
  if [ -z "$wid" ]; then
    fail "$name" "no window appeared"
    cat "$work/$name.log"
    return
  fi
  sleep 1  # the title takes keys once it is up
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool keydown z; sleep 0.1; xdotool keyup z
  sleep 2.5
  xdotool keydown z; sleep 0.1; xdotool keyup z
  local at=0.1 p
  for p in "${presses[@]}"; do
    sleep "$(python3 -c "print(max(0, ${p#m-} - $at))")"
    at=${p#m-}
    xdotool keydown m; sleep 0.1; xdotool keyup m
    at=$(python3 -c "print($at + 0.1)")
  done
  sleep "$(python3 -c "print(max(0, $seconds - $at))")"
  # A run compared with another goes on until its file holds at least as much music as
  # that one and 2 s more: the mix is written at the audio thread's pace, which a loaded
  # machine slows, so no number of seconds is enough on its own.
  if [ -n "${longer_than:-}" ]; then
    python3 - "$work/$name.raw" "$work/$longer_than.raw" <<'PY'
import os, sys, time
RATE = 22050 * 2 * 2  # bytes a second: 16-bit samples, both channels

def music_bytes(path, cache={}):
    # Bytes from the first sample that is not 0 to the end of the file.
    size = os.path.getsize(path)
    if path not in cache:
        with open(path, 'rb') as f:
            data = f.read()
        first = next((i for i in range(0, len(data) - 1, 2) if data[i] or data[i + 1]), None)
        if first is None:
            return 0
        cache[path] = first
    return size - cache[path]

goal = music_bytes(sys.argv[2]) + 2 * RATE
deadline = time.monotonic() + 120
while music_bytes(sys.argv[1]) < goal and time.monotonic() < deadline:
    time.sleep(0.5)
PY
  fi
  xdotool key Escape
  wait_exit
  [ "$status" = 0 ] || fail "$name" "the game ended with $status"
}

run toggled 8 m-2.5 m-5.0 -- --effects 0
run quiet 7 -- --music 30 --effects 0
run muted 5 -- --mute
longer_than=toggled run full 8 -- --music 100 --effects 0  # the toggled run is compared with it

python3 - "$work" <<'PY' || failures=$((failures + 1))
import array, math, sys
work = sys.argv[1]
RATE = 22050 * 2  # samples (both channels) per second

def samples(name):
    a = array.array('h')
    with open(f'{work}/{name}.raw', 'rb') as f:
        a.frombytes(f.read())
    return a

def start(a):
    # The tune begins with the first mixing chunk that holds it: the first sample not 0.
    for i, v in enumerate(a):
        if v != 0:
            return i
    return None

def rms(a, begin, count):
    part = a[begin:begin + count]
    return math.sqrt(sum(v * v for v in part) / max(1, len(part)))

bad = 0
def check(ok, what):
    global bad
    if not ok:
        print('FAIL (sound):', what)
        bad += 1

full, quiet, muted, toggled = (samples(n) for n in ('full', 'quiet', 'muted', 'toggled'))
f0, q0, t0 = start(full), start(quiet), start(toggled)
check(f0 is not None and len(full) - f0 > 3 * RATE, 'the full-volume run holds less than 3 s of music')
check(q0 is not None and len(quiet) - q0 > 3 * RATE, 'the --music 30 run holds less than 3 s of music')
if not bad:
    # The mixer's volume runs 0..128, so 30 % is 38/128 = 0.297 of each sample (SDL_MixAudio
    # multiplies and truncates). The same 3 s of the tune, lined up at its first sample:
    # truncation moves the ratio by far less than 0.01, so 0.28..0.31 is safe and still
    # tells 30 % from 25 % or 35 %.
    ratio = rms(quiet, q0, 3 * RATE) / rms(full, f0, 3 * RATE)
    print(f'music 30 / music 100 RMS: {ratio:.4f} (38/128 = {38/128:.4f})')
    check(0.28 <= ratio <= 0.31, f'--music 30 gave {ratio:.3f} of the full level, not about 0.297')
check(len(muted) > 2 * RATE and start(muted) is None, f'--mute: {len(muted)} samples, not all silent')
check(t0 is not None, 'the toggled run has no music at all')
if t0 is not None and f0 is not None:
    # Silent while muted: the longest run of zeros after the tune began lasts over 1 s.
    longest = run = 0
    for v in toggled[t0:]:
        run = run + 1 if v == 0 else 0
        longest = max(longest, run)
    check(longest > RATE, f'M left no second of silence (longest {longest / RATE:.2f} s)')
    # Back after the second M, in the right place: the tune goes on where it had got to,
    # sample for sample the same as the run never muted.
    last = len(toggled) - 1
    while last > t0 and toggled[last] == 0:
        last -= 1
    tail = 4410  # the last 0.1 s of sound
    begin = last - tail
    check(begin - t0 > 0 and f0 + (begin - t0) + tail <= len(full),
          f'the toggled run ({last - t0} samples of it) is longer than the full one ({len(full) - f0})')
    if not bad:
        check(toggled[begin:last] == full[f0 + begin - t0:f0 + last - t0],
              'after the second M the tune is not where it would have been without muting')
sys.exit(1 if bad else 0)
PY
exit $((failures > 0))
