#!/usr/bin/env bash
# The server's systemd unit passes systemd-analyze verify, with the installed program in
# its place (a temporary root); its manual page renders without warnings.
# Usage: unit_test.sh path/to/zelq-block-server repo-root path/to/zelq-block-server.1.gz
set -euo pipefail
server=$(realpath "$1")
root=$(realpath "$2")
manual=$(realpath "$3")
command -v systemd-analyze >/dev/null || { echo "SKIPPED: no systemd-analyze"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
mkdir -p "$HOME"
# The install fills in the program's path; here it is the built program.
sed "s#@ZELQ_SERVER_PROGRAM@#$server#" "$root/packaging/zelq-block-server.service.in" >"$work/zelq-block-server.service"
grep -q "^ExecStart=$server " "$work/zelq-block-server.service" || { echo "FAIL: the unit's ExecStart is not filled in"; exit 1; }
out=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$work/zelq-block-server.service" 2>&1) || {
  echo "FAIL: systemd-analyze verify: $out"; exit 1; }
if [ -n "$out" ]; then echo "FAIL: systemd-analyze verify warns: $out"; exit 1; fi
grep -q '^DynamicUser=yes' "$work/zelq-block-server.service" && grep -q '^StateDirectory=zelq-block-server' \
  "$work/zelq-block-server.service" || { echo "FAIL: the unit lacks DynamicUser or StateDirectory"; exit 1; }
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>&1 >"$work/man.txt")
  [ -z "$warnings" ] || { echo "FAIL: man --warnings: $warnings"; exit 1; }
  for section in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS"; do
    grep -q "^$section" "$work/man.txt" || { echo "FAIL: the manual page has no $section"; exit 1; }
  done
fi
"$server" --help | grep -q -- '--max-body-bytes' || { echo "FAIL: --help lacks the limits"; exit 1; }
echo "unit and manual page: as expected"
