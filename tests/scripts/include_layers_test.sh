#!/usr/bin/env bash
# The folders under src/ form layers: app above flow, flow above stage, stage above
# render, input and sound, those three above fixed and platform. A file may include its
# own folder's headers and those of the folders below it, never one beside or above it,
# so no two modules can come to need each other. A new folder must be placed here.
# Usage: include_layers_test.sh repo-root
set -u
cd "$1/src" || exit 1
declare -A allowed=(
  [app]="app flow stage render input sound fixed platform"
  [flow]="flow stage render input sound fixed platform"
  [stage]="stage render input sound fixed platform"
  [render]="render fixed platform"
  [input]="input fixed platform"
  [sound]="sound fixed platform"
  [fixed]="fixed"
  [platform]="platform"
)
failures=0
for dir in */; do
  folder=${dir%/}
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "FAIL: src/$folder has no place in the layers of $0"
    failures=$((failures + 1))
    continue
  fi
  while IFS=: read -r file line text; do
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
    target=${BASH_REMATCH[1]}
    case "$target" in
      */*) to=${target%%/*} ;;
      *) to="" ;;
    esac
    if [ -z "$to" ] || [[ " ${allowed[$folder]} " != *" $to "* ]]; then
      echo "FAIL: src/$file:$line includes \"$target\", which $folder may not"
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r "$folder")
done
[ "$failures" -eq 0 ] && echo "every include in src/ runs down the layers"
exit $((failures > 0))
