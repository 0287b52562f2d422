#!/usr/bin/env bash
# Every script the README names (a file of the tree that starts with "#!") can be run as
# the README shows it: it has its run bit, in the tree and in git's index.
# Usage: readme_scripts_test.sh repo-root
set -u
cd "$1" || exit 1
failures=0
checked=()
for word in $(grep -oE '(\./)?[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*' README.md | sed 's|^\./||' | sort -u); do
  path=${word#./}
  [ -f "$path" ] || continue
  [ "$(head -c 2 "$path")" = '#!' ] || continue
  checked+=("$path")
  if [ ! -x "$path" ]; then
    echo "FAIL: $path is named in the README but cannot be run (no run bit)"
    failures=$((failures + 1))
  fi
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mode=$(git ls-files -s -- "$path" | cut -d' ' -f1)
    if [ -n "$mode" ] && [ "$mode" != 100755 ]; then
      echo "FAIL: $path is committed with mode $mode, not 100755"
      failures=$((failures + 1))
    fi
  fi
done
[ ${#checked[@]} -gt 0 ] || { echo "FAIL: the README names no script at all"; exit 1; }
[ "$failures" -eq 0 ] && echo "runnable: ${checked[*]}"
exit $((failures > 0))
