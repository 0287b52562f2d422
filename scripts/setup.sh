#!/usr/bin/env bash
# Sourced by ./play and ./test: installs the Debian packages that are missing.
# Usage: ensure_packages pkg...
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev)
TEST_PACKAGES=(libgtest-dev googletest xvfb x11-utils xdotool libpng-dev libvorbis-dev)
# Used only by bench/run and fuzz/run (benchmarks, libFuzzer with the sanitizers, memcheck).
BENCH_PACKAGES=(libbenchmark-dev valgrind xvfb x11-utils xdotool)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev valgrind)
# Used only by web/build (the browser version) and by the web tests (a headless browser
# driven from node; its npm module is installed into build-web/, no browser download).
WEB_PACKAGES=(emscripten cmake)
WEB_TEST_PACKAGES=(chromium nodejs npm)
