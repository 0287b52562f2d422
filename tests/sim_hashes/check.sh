#!/usr/bin/env bash
# The simulator's trace and screenshots of a short scripted run (input.txt), compared with
# the hashes in expected.txt. They prove that what sits outside the game logic (the
# desktop view, options, settings, pause) changes no tick and no pixel of the game.
#
# When the game's content or logic changes on purpose (new pictures, a rule fixed), make
# new hashes with the changed build and commit them with that change:
#   tests/sim_hashes/check.sh build/tools/sim/zelq-block-sim . --write
# Usage: check.sh path/to/zelq-block-sim repo-root [--write]
set -euo pipefail
sim=$(realpath "$1")
root=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$root/data/parts00.png" ] || { echo "SKIPPED: no game content in $root/data"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
cp -r "$root/data" "$work/run/data"
[ -f "$root/ending01.png" ] && cp "$root/ending01.png" "$work/run/"

(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$sim" --data run \
  --input "$here/input.txt" --trace trace.txt \
  --shot 30:title.bmp --shot 200:stage.bmp --shot 330:paddle.bmp --shot 516:late.bmp) >/dev/null
(cd "$work" && sha256sum trace.txt title.bmp stage.bmp paddle.bmp late.bmp) >"$work/hashes.txt"

if [ "${3:-}" = "--write" ]; then
  cp "$work/hashes.txt" "$here/expected.txt"
  echo "wrote $here/expected.txt"
  exit 0
fi
if ! diff -u "$here/expected.txt" "$work/hashes.txt"; then
  echo "FAIL: the simulator's trace or screenshots differ from the recorded ones"
  exit 1
fi
echo "trace and screenshots byte-identical to the recorded run"
