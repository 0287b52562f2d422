#!/usr/bin/env bash
# Removes what packaging/install.sh installed from a build folder: its files, then the
# folders it made, deepest first, each only while empty (a folder someone else has put
# a file in stays). Your ranking and settings live in your own folders and stay.
# Usage: packaging/uninstall.sh BUILD-DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: packaging/uninstall.sh BUILD-DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
[ -f "$build/installed-files.txt" ] || { echo "uninstall: no $build/installed-files.txt: nothing was installed from it" >&2; exit 1; }
xargs -d '\n' rm -f -- <"$build/installed-files.txt"
if [ -f "$build/installed-folders.txt" ]; then
  sort -r "$build/installed-folders.txt" | while IFS= read -r dir; do
    [ -n "$dir" ] && { rmdir -- "$dir" 2>/dev/null || true; }
  done
fi
rm -f "$build/installed-files.txt" "$build/installed-folders.txt"
