#!/usr/bin/env bash
# Sourced by ./play and ./test: installs the Debian packages that are missing.
# Usage: ensure_packages pkg...
# As root it runs apt-get itself, otherwise through sudo; with neither it prints the
# packages and the command to install them and returns 1.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}" >&2
      echo "Install them as root with: apt-get install --no-install-recommends ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq || return 1
  # sudo drops the caller's environment, so the setting goes after it, through env.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev)
TEST_PACKAGES=(libgtest-dev googletest xvfb x11-utils xdotool imagemagick libpng-dev libvorbis-dev)
# The install tests: validators of the desktop entry, AppStream file and manual page, and
# the tools that build and check the .deb.
PACKAGING_PACKAGES=(desktop-file-utils appstream man-db dpkg-dev fakeroot file lintian git)
# The world ranking server (server/) and its tests: HTTP, JSON, SQLite and PostgreSQL,
# a PostgreSQL 15 the tests start themselves, systemd-analyze for its unit, wrk for its
# benchmarks, nginx and openssl for the HTTPS proxy of docs/world.md's example. ./test
# installs them; ./play needs none of them.
SERVER_PACKAGES=(libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev postgresql python3 systemd wrk curl
  nginx openssl)
# Used only by bench/run and fuzz/run (benchmarks, libFuzzer with the sanitizers, memcheck).
BENCH_PACKAGES=(libbenchmark-dev valgrind xvfb x11-utils xdotool lbreakout2)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev valgrind)
# Used only by web/build (the browser version; npm brings its Closure compiler into
# build-web/) and by the web tests (a headless browser driven from node; its npm module
# is installed into build-web/, no browser download).
WEB_PACKAGES=(emscripten cmake brotli)
WEB_TEST_PACKAGES=(chromium nodejs npm)
