#!/usr/bin/env bash
# The browser version in a real browser: builds build-web/site/ (web/build), serves it
# on 127.0.0.1 and drives the machine's Chromium headless through page_test.js. Exits
# 77 (reported as skipped), with the reason, when Emscripten, Chromium or node's
# puppeteer-core cannot be had.
# Usage: web_test.sh repo-root path/to/zelq-block-sim [driver script]
# (bench/web passes its own driver script, which plays the page without the simulator.)
set -u
root=$1
sim=$2
driver_script=${3:-tests/web/page_test.js}
SKIP=77
cd "$root"

for tool in emcc chromium node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (./test installs it with the web packages when it can)"
    exit $SKIP
  fi
done

web/build >build-web.log 2>&1 || {
  cat build-web.log
  echo "FAILED: web/build"
  rm -f build-web.log
  exit 1
}
rm -f build-web.log
# Every hashed name index.html and sw.js give is in the site with its hash, and every
# compressed copy unpacks to the file beside it.
python3 web/site_files.py check build-web/site || {
  echo "FAILED: web/site_files.py check build-web/site"
  exit 1
}

# The test driver's node modules live in build-web/ and are installed again only when
# the committed lock file changes. Without the npm registry the test cannot run.
driver=build-web/test-driver
mkdir -p "$driver"
if ! cmp -s tests/web/package-lock.json "$driver/package-lock.json" || ! [ -d "$driver/node_modules/puppeteer-core" ]; then
  cp tests/web/package.json tests/web/package-lock.json "$driver/"
  if ! (cd "$driver" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund >npm.log 2>&1); then
    tail -5 "$driver/npm.log"
    rm -f "$driver/package-lock.json"
    echo "SKIPPED: npm could not install puppeteer-core (no registry?)"
    exit $SKIP
  fi
fi

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Port 0: the server takes a free port and prints its address.
python3 web/serve.py 0 build-web/site >"$work/serve.log" 2>&1 &
server_pid=$!
url=
for _ in $(seq 100); do
  url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/serve.log" 2>/dev/null || true)
  [ -n "$url" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$url" ]; then
  cat "$work/serve.log"
  echo "FAILED: web/serve did not start"
  exit 1
fi

NODE_PATH="$PWD/$driver/node_modules" node "$driver_script" \
  --url "$url" --sim "$sim" --root "$PWD" --work "$work" --shots build-web/test-shots
