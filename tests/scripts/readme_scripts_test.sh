#!/usr/bin/env bash
# Every script the README and the manual in docs/ name (a file of the tree that starts
# with "#!") can be run as they show it: it has its run bit, in the tree and in git's
# index. Every docs/ page the README links to is there, but for those still to be written.
# Usage: readme_scripts_test.sh repo-root
set -u
cd "$1" || exit 1
failures=0
checked=()
for word in $(grep -ohE '(\./)?[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*' README.md docs/*.md | sed 's|^\./||' | sort -u); do
  path=${word#./}
  [ -f "$path" ] || continue
  [ "$(head -c 2 "$path")" = '#!' ] || continue
  checked+=("$path")
  if [ ! -x "$path" ]; then
    echo "FAIL: $path is named in the README or docs/ but cannot be run (no run bit)"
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
# Pages other work adds later may be linked before they exist.
for page in $(grep -oE '\(docs/[A-Za-z0-9_.-]+\.md' README.md | cut -c2- | sort -u); do
  case $page in docs/files.md | docs/runs.md | docs/world.md) continue ;; esac
  if [ ! -f "$page" ]; then
    echo "FAIL: the README links to $page, which is not there"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "runnable: ${checked[*]}"
exit $((failures > 0))
