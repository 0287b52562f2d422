#!/usr/bin/env bash
# The C++ tests never read or write the player's own files: with settings planted in a
# player's ~/.config/zelq-block that would change the window (upright, scale 2) and
# the keys, the start-up and settings tests still pass, and the player's HOME is left
# exactly as it was.
#   own_home_test.sh ZELQ-TESTS
set -euo pipefail
tests=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

home="$work/player"
mkdir -p "$home/.config/zelq-block" "$home/.local/share"
printf 'view upright\nscale 2\nkey right left\nmute yes\n' >"$home/.config/zelq-block/settings"
before=$(cd "$home" && find . -printf '%p %s %T@\n' | sort)

env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$tests" --gtest_brief=1 --gtest_filter='StartupFailure.*:Startup.*:Settings.*:SimStageSet.*' \
  >"$work/out" 2>&1 || { tail -40 "$work/out"; fail "the tests failed with settings planted in the player's HOME"; }
after=$(cd "$home" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the tests changed the player's HOME: $(diff <(echo "$before") <(echo "$after"))"
echo "PASS"
