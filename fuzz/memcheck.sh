#!/usr/bin/env bash
# valgrind memcheck of a short simulator run (the title, a run started by the bot and
# some play, TICKS ticks, default 600) on a private copy of the shipped data: fails on
# any memcheck error or any definitely lost block. Skips (status 0) without valgrind.
# Usage: fuzz/memcheck.sh [TICKS]
set -euo pipefail
cd "$(dirname "$0")/.."
ticks=${1:-600}
if ! command -v valgrind >/dev/null; then
  echo "memcheck: valgrind is not installed, skipped"
  exit 0
fi
# bench/run's folder, with its settings: neither rebuilds the other's, nor ./test's build/.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELQ_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target zelq-block-sim >/dev/null

work=$(mktemp -d /tmp/zelq-memcheck-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -d data ]; then cp -r data "$work/data"; else mkdir "$work/data"; fi
[ -f ending01.png ] && cp ending01.png "$work/"
: > "$work/empty.txt"

echo "== memcheck: zelq-block-sim --bot, $ticks ticks"
# Error exit 99 for memcheck errors; definitely lost blocks count as errors too.
set +e
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy valgrind --tool=memcheck --error-exitcode=99 \
  --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \
  --log-file="$work/valgrind.log" \
  build-bench/tools/sim/zelq-block-sim --data "$work" --input "$work/empty.txt" --ticks "$ticks" --bot \
  >"$work/sim.log" 2>&1
status=$?
set -e
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost' "$work/valgrind.log" | sed 's/^==[0-9]*== /   /'
if [ "$status" -ne 0 ]; then
  echo "memcheck: FAILED (status $status)"
  tail -n 3 "$work/sim.log"
  grep -B2 -A12 -E 'Invalid|uninitialised|definitely lost in' "$work/valgrind.log" | head -n 60
  exit 1
fi
echo "memcheck: no error, nothing definitely lost"
