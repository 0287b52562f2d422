#!/usr/bin/env bash
# The world ranking server's figures with wrk against 127.0.0.1: GET /api/ranking on
# SQLite (and PostgreSQL when a postgresql:// address is given), POST /api/runs of
# replayed runs (short ones, and whole ten-stage runs when the simulator is given), the
# page's script from --site (when web/build has made build-web/site/), and
# the server's memory after 10,000 stored runs and after the hostile clients' table
# against them (not with --no-memory).
# Usage: bench/server/run.sh path/to/zelq-block-server repo-root [postgresql://...]
#        [--sim path/to/zelq-block-sim] [--no-memory | --only-memory]
set -euo pipefail
server=$(realpath "$1")
root=$(realpath "$2")
shift 2
pg= sim= memory=1 speed=1
while [ $# -gt 0 ]; do
  case $1 in
    --sim) sim=$(realpath "$2"); shift 2 ;;
    --no-memory) memory=0; shift ;;
    --only-memory) speed=0; shift ;;
    *) pg=$1; shift ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

start() {  # start DB [OPTION...]: sets port and pid
  "$server" --listen 127.0.0.1:0 --db "$1" --data "$root" --posts-per-minute 0 --verify-queue 256 \
    --connections-per-address 64 "${@:2}" \
    >"$work/out.$$" 2>/dev/null &
  pid=$!
  pids+=($pid)
  for _ in $(seq 100); do [ -s "$work/out.$$" ] && break; sleep 0.1; done
  port=$(sed 's/.*://' "$work/out.$$")
  rm -f "$work/out.$$"
}

bench_db() {
  local db=$1 label=$2
  start "$db"
  echo "== $label: POST /api/runs (short runs, replayed and stored), 8 connections, 10 s"
  wrk -t2 -c8 -d10s --latency -s "$here/post.lua" "http://127.0.0.1:$port/" | grep -E "Requests/sec|99%|Non-2xx"
  echo "== $label: GET /api/ranking?limit=20, 32 connections, 10 s"
  wrk -t2 -c32 -d10s --latency "http://127.0.0.1:$port/api/ranking?limit=20" | grep -E "Requests/sec|99%|Non-2xx"
  kill "$pid"
}

if [ "$speed" -eq 1 ]; then
  bench_db "$work/world.db" SQLite
  [ -n "$pg" ] && bench_db "$pg" PostgreSQL

  # The page's script from --site as browsers ask for it, when web/build has made the site:
  # the .br web/build wrote, sent as it is.
  site="$root/build-web/site"
  script=$( (cd "$site" 2>/dev/null && ls zelq-block.*.js) | head -1 || true)
  if [ -n "$script" ]; then
    start "$work/site.db" --site "$site"
    echo "== --site: GET /$script with Accept-Encoding: gzip, deflate, br, 8 connections, 10 s"
    wrk -t2 -c8 -d10s --latency -H "Accept-Encoding: gzip, deflate, br" "http://127.0.0.1:$port/$script" |
      grep -E "Requests/sec|99%|Non-2xx"
    kill "$pid"
  fi

  # Whole ten-stage runs: the simulator's bot plays one to the ending and keeps it.
  if [ -n "$sim" ]; then
    mkdir -p "$work/game"
    cp -r "$root/data" "$work/game/"
    rm -rf "$work/game/data/hiscore.dat" "$work/game/data/runs"
    "$sim" --data "$work/game" --bot --ticks 400000 --stop-after-ending >/dev/null 2>&1
    whole=$(grep -l "# reached stage 10" "$work/game/data/runs/"* 2>/dev/null | head -1 || true)
    if [ -n "$whole" ]; then
      start "$work/whole.db"
      echo "== SQLite: POST /api/runs of whole ten-stage runs ($(grep -c . "$whole") lines), $(nproc) connections, 20 s"
      ZELQ_WHOLE_RUN=$whole wrk -t1 -c"$(nproc)" -d20s --timeout 30s --latency -s "$here/whole.lua" \
        "http://127.0.0.1:$port/" | tee "$work/wrk.txt" | grep -E "Requests/sec|99%|Non-2xx"
      # Runs a core checks in a second whatever else the machine does: the CPU time of
      # the server and of its replay processes (still alive: the pool keeps them) per run.
      runs=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' "$work/wrk.txt")
      ticks=$(awk '{print $14 + $15 + $16 + $17}' /proc/$pid/stat)  # with the replaced ones
      for child in $(cat /proc/$pid/task/*/children); do
        ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$child/stat")))
      done
      echo "CPU time $((ticks * 1000 / $(getconf CLK_TCK))) ms for $runs runs:" \
        "$(awk -v t="$ticks" -v n="$runs" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f ms a run, %.0f runs a second per core", t * 1000 / hz / n, n * hz / t }')"
      kill "$pid"
    else
      echo "== no whole ten-stage run could be made with $sim"
    fi
  fi
fi
[ "$memory" -eq 1 ] || exit 0

# Memory after 10,000 stored runs: stored through the server itself.
start "$work/memory.db"
server_pid=$pid
# Long enough for a slow machine; the loop ends it as soon as the count is reached, and
# gives up if wrk stops first rather than wait forever.
wrk -t2 -c8 -d7200s -s "$here/post.lua" "http://127.0.0.1:$port/" >/dev/null &
wrkpid=$!
pids+=($wrkpid)
while :; do
  count=$("$server" --db "$work/memory.db" admin list | wc -l)
  [ "$count" -gt 10000 ] && break
  if ! kill -0 "$wrkpid" 2>/dev/null; then
    echo "== wrk stopped after $((count - 1)) stored runs"
    exit 1
  fi
  sleep 2
done
kill "$wrkpid"
curl -s "http://127.0.0.1:$port/api/ranking?limit=100" >/dev/null
echo "== memory after $((count - 1)) stored runs: $(grep VmRSS /proc/$server_pid/status)"

# The hostile clients' table (tests/server/hostile_test.py) against a server on a copy of
# those runs: its memory once the table is done.
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
echo "== the hostile table against a server with those runs"
HOSTILE_SEED_DB=$work/memory.db ZELQ_SERVER_BINARY=$server ZELQ_SOURCE_DIR=$root ZELQ_SIM_BINARY=${sim:-/bin/false} \
  python3 "$root/tests/server/hostile_test.py" | grep "server memory" || echo "== the hostile table failed"
