#!/usr/bin/env bash
# Installs a build folder under PREFIX (default: the prefix it was configured with,
# /usr/local), and keeps in the build folder what packaging/uninstall.sh needs to leave
# the prefix as it found it: the files installed (installed-files.txt) and the folders
# the install made (installed-folders.txt; a folder that was there before is not one).
# Usage: packaging/install.sh BUILD-DIR [PREFIX]
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: packaging/install.sh BUILD-DIR [PREFIX]" >&2; exit 2; }
build=$(cd "$1" && pwd)
prefix_args=()
[ $# -eq 2 ] && prefix_args=(--prefix "$2")
trial=$(mktemp -d)
trap 'rm -rf "$trial"' EXIT
# A trial install into an empty folder (DESTDIR keeps the prefix's path under it) shows
# every folder the install needs; those missing now are the ones it will make.
DESTDIR="$trial" cmake --install "$build" "${prefix_args[@]}" >/dev/null
made=()
while IFS= read -r -d '' dir; do
  [ -d "${dir#"$trial"}" ] || made+=("${dir#"$trial"}")
done < <(find "$trial" -mindepth 1 -type d -print0)
cmake --install "$build" "${prefix_args[@]}"
cp "$build/install_manifest.txt" "$build/installed-files.txt"
# An install over an earlier one keeps the folders that one made.
{ [ -f "$build/installed-folders.txt" ] && cat "$build/installed-folders.txt"
  [ ${#made[@]} -eq 0 ] || printf '%s\n' "${made[@]}"; } | sort -u >"$build/installed-folders.txt.new"
mv "$build/installed-folders.txt.new" "$build/installed-folders.txt"
