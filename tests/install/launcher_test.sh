#!/usr/bin/env bash
# The launcher's own rules, with a stand-in for the game that reports where it was started
# and with which arguments: the per-user folder (XDG rules, spaces in HOME, links made
# again, the ranking copied once and kept), the view options it adds, and its one-line
# failure when the folder cannot be made.
# Usage: launcher_test.sh path/to/scripts/zelq-block path/to/source-tree
set -u
launcher=$(readlink -f "$1")
content=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# The stand-in game: one line with its working directory, then its arguments.
cat >"$work/game" <<'GAME'
#!/bin/sh
pwd
printf '%s\n' "$@"
GAME
chmod +x "$work/game"

# run HOME XDG_DATA_HOME XDG_CONFIG_HOME ARGS...: starts the launcher from an unrelated
# folder; its output goes to $work/out and $work/err, its status to $status.
run() {
  local home=$1 data=$2 config=$3
  shift 3
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" \
     ${data:+XDG_DATA_HOME="$data"} ${config:+XDG_CONFIG_HOME="$config"} \
     ZELQ_BLOCK_GAME="$work/game" ZELQ_BLOCK_CONTENT="$content" "$launcher" "$@") \
    >"$work/out" 2>"$work/err"
  status=$?
}

home="$work/home with spaces"
mkdir -p "$home"
folder="$home/.local/share/zelq-block"

# Where the game runs, for each way XDG_DATA_HOME can be set.
while IFS='|' read -r what data expected; do
  run "$home" "$data" ""
  [ "$status" -eq 0 ] || { fail "$what: status $status: $(cat "$work/err")"; continue; }
  [ "$(head -n 1 "$work/out")" = "$expected" ] || fail "$what: the game ran in $(head -n 1 "$work/out"), not $expected"
  [ -f "$expected/data/hiscore.dat" ] && [ ! -L "$expected/data/hiscore.dat" ] ||
    fail "$what: no ranking of the player's own in $expected/data"
done <<CASES
unset: the default folder||$folder
absolute: that folder|$work/xdg data|$work/xdg data/zelq-block
relative: ignored|relative/place|$folder
CASES
[ -e "$work/elsewhere/relative" ] && fail "a relative XDG_DATA_HOME made a folder where the launcher started"

# Every shipped file is a link into the content; the ranking is a copy.
for file in "$content"/data/*; do
  name=${file##*/}
  [ "$name" = hiscore.dat ] && continue
  [ "$(readlink "$folder/data/$name")" = "$content/data/$name" ] || fail "data/$name is not a link to the content"
done
[ "$(readlink "$folder/ending01.png")" = "$content/ending01.png" ] || fail "ending01.png is not a link to the content"
cmp -s "$folder/data/hiscore.dat" "$content/data/hiscore.dat" || fail "the first ranking is not the shipped one"

# A second start keeps the player's ranking, replaces a link to old content and drops a
# link to a file no longer shipped.
printf '9\n8\n7\n6\n5\n' >"$folder/data/hiscore.dat"
ln -sfn /nowhere/parts00.png "$folder/data/parts00.png"
ln -sfn "$content/data/retired.png" "$folder/data/retired.png"
run "$home" "" ""
[ "$(cat "$folder/data/hiscore.dat")" = "$(printf '9\n8\n7\n6\n5')" ] || fail "a second start overwrote the ranking"
[ "$(readlink "$folder/data/parts00.png")" = "$content/data/parts00.png" ] || fail "a stale link was not made again"
[ -e "$folder/data/retired.png" ] || [ -L "$folder/data/retired.png" ] && fail "a link to a file no longer shipped was kept"
# A ranking that an older layout left as a link becomes the player's own file.
ln -sfn "$content/data/hiscore.dat" "$folder/data/hiscore.dat"
run "$home" "" ""
[ -L "$folder/data/hiscore.dat" ] && fail "the ranking is still a link after a start"

# The view options the launcher adds: only with no settings file and no view option.
config="$work/config"
while IFS='|' read -r what settings args expected; do
  rm -rf "$config"
  if [ "$settings" = yes ]; then mkdir -p "$config/zelq-block" && : >"$config/zelq-block/settings"; fi
  # shellcheck disable=SC2086
  run "$home" "" "$config" $args
  got=$(tail -n +2 "$work/out" | tr '\n' ' ')
  [ "$got" = "$expected" ] || fail "$what: the game got '$got', not '$expected'"
done <<CASES
first start|no||--upright --scale max 
first start, other options passed on|no|--no-mouse --record run.txt|--upright --scale max --no-mouse --record run.txt 
settings saved|yes|--no-mouse|--no-mouse 
--landscape wins|no|--landscape|--landscape 
--upright alone|no|--upright|--upright 
--scale N|no|--scale 3|--scale 3 
--scale=N|no|--scale=2|--scale=2 
--fullscreen|no|--fullscreen|--fullscreen 
--window|no|--window|--window 
CASES
# A relative XDG_CONFIG_HOME is ignored: the settings under ~/.config count.
mkdir -p "$home/.config/zelq-block" && : >"$home/.config/zelq-block/settings"
run "$home" "" "relative"
[ "$(tail -n +2 "$work/out")" = "" ] || fail "with ~/.config/zelq-block/settings and a relative XDG_CONFIG_HOME, view options were added"
rm -rf "$home/.config"

# A folder that cannot be made: one line naming it, status 1, the game not started.
: >"$work/a file"
run "$home" "$work/a file" ""
[ "$status" -eq 1 ] || fail "a folder that cannot be made: status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$work/a file/zelq-block" "$work/err" ||
  fail "a folder that cannot be made: standard error was: $(cat "$work/err")"
[ -s "$work/out" ] && fail "the game was started although the folder could not be made"

# A stage folder or layout named relative to where the player is still means that place
# once the game runs in its own folder; absolute ones and other arguments pass as given.
run "$home" "" "" --window --stages "my set" --edit stage.dat --play-code 1.1
expected=$(printf '%s\n' "$folder" --window --stages "$work/elsewhere/my set" --edit "$work/elsewhere/stage.dat" --play-code 1.1)
[ "$(cat "$work/out")" = "$expected" ] || fail "relative stage paths were not made absolute: $(cat "$work/out")"
run "$home" "" "" --window --edit /tmp/abs.dat
[ "$(sed -n 4p "$work/out")" = /tmp/abs.dat ] || fail "an absolute layout path was changed: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "launcher: folders, links, ranking, view options and failure all as expected"
exit $((failures > 0))
