#!/usr/bin/env bash
# The launcher's own rules, with a stand-in for the game that reports where it was started
# and with which arguments (and the real game naming the folders): the per-user folder
# (XDG rules, spaces in HOME, a relative HOME refused, links made again, the ranking
# copied once and kept through upgrades, a linked ranking kept), the view options it adds,
# file names taken from the caller's folder, and its one-line failure when the folder
# cannot be made.
# Usage: launcher_test.sh path/to/scripts/zelq-block path/to/source-tree path/to/zelq-block
set -u
launcher=$(readlink -f "$1")
content=$(cd "$2" && pwd)
real_game=$(readlink -f "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# The stand-in game: one line with its working directory, then its arguments. Where the
# player's folders are, the real game says.
cat >"$work/game" <<GAME
#!/bin/sh
[ "\$1" = --print-paths ] && exec "$real_game" --print-paths
pwd
printf '%s\\n' "\$@"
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
     ZELQ_BLOCK_GAME="$work/game" ZELQ_BLOCK_CONTENT="${run_content:-$content}" "$launcher" "$@") \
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
# A ranking that an older layout left as a link to the shipped one becomes the player's
# own file; any other link is the player's choice and stays, dangling or not.
ln -sfn "$content/data/hiscore.dat" "$folder/data/hiscore.dat"
run "$home" "" ""
[ -L "$folder/data/hiscore.dat" ] && fail "the link to the shipped ranking is still there after a start"
mkdir -p "$work/shared"
printf '99999\n' >"$work/shared/hiscore.dat"
while IFS='|' read -r what target; do
  ln -sfn "$target" "$folder/data/hiscore.dat"
  run "$home" "" ""
  [ "$status" -eq 0 ] || fail "$what: status $status: $(cat "$work/err")"
  [ "$(readlink "$folder/data/hiscore.dat")" = "$target" ] || fail "$what: the link was not kept"
  [ "$(cat "$work/shared/hiscore.dat")" = 99999 ] || fail "$what: the linked ranking was written"
  [ -e "$work/shared/gone.dat" ] && fail "$what: the dangling link's target was made"
done <<CASES
a link to a shared ranking|$work/shared/hiscore.dat
a relative link|../../../../../shared/hiscore.dat
a dangling link|$work/shared/gone.dat
CASES
rm -f "$folder/data/hiscore.dat"

# An upgrade whose starting ranking is newer, or read only, in a content folder of its
# own: the player's ranking is copied once, and is the player's to write (the tests run
# as root, so the mode bit itself is checked).
upgrade="$work/upgrade"
mkdir -p "$upgrade/data"
for file in "$content"/data/* "$content/ending01.png"; do
  name=${file#"$content"/}
  [ "$name" = data/hiscore.dat ] || ln -s "$file" "$upgrade/$name"
done
printf '12000\n' >"$upgrade/data/hiscore.dat"
chmod 444 "$upgrade/data/hiscore.dat"
upgrade_home="$work/upgrade home"
mkdir -p "$upgrade_home"
ranking="$upgrade_home/.local/share/zelq-block/data/hiscore.dat"
run_content=$upgrade run "$upgrade_home" "" ""
[ "$(cat "$ranking")" = 12000 ] || fail "the read-only starting ranking was not copied"
[ "$(( 0$(stat -c %a "$ranking") & 0200 ))" -ne 0 ] || fail "the player's ranking copied from a read-only one is read only: $(stat -c %A "$ranking")"
printf '777\n' >"$ranking"
touch -d '1 hour ago' "$ranking"
touch "$upgrade/data/hiscore.dat"
run_content=$upgrade run "$upgrade_home" "" ""
[ "$(cat "$ranking")" = 777 ] || fail "a newer starting ranking replaced the player's ranking"

# What the game gets: with no settings file, the upright turn unless --upright or
# --landscape chooses one, the largest scale unless --scale chooses one, and the demo
# unless --demo or --no-demo chooses; file names
# taken from where the launcher was started.
config="$work/config"
here="$work/elsewhere"
while IFS='|' read -r what settings args expected; do
  rm -rf "$config"
  if [ "$settings" = yes ]; then mkdir -p "$config/zelq-block" && : >"$config/zelq-block/settings"; fi
  # shellcheck disable=SC2086
  run "$home" "" "$config" $args
  got=$(tail -n +2 "$work/out" | tr '\n' ' ')
  [ "$got" = "$expected" ] || fail "$what: the game got '$got', not '$expected'"
done <<CASES
first start|no||--upright --scale max --hints --demo 
first start, other options passed on|no|--no-mouse|--upright --scale max --hints --demo --no-mouse 
settings saved|yes|--no-mouse|--hints --no-mouse 
settings saved, a scale asked for|yes|--scale 2|--hints --scale 2 
--landscape chooses the turn|no|--landscape|--scale max --hints --demo --landscape 
--upright chooses the turn|no|--upright|--scale max --hints --demo --upright 
--scale N keeps the upright turn|no|--scale 1|--upright --hints --demo --scale 1 
--scale max keeps the upright turn|no|--scale max|--upright --hints --demo --scale max 
--scale=N keeps the upright turn|no|--scale=2|--upright --hints --demo --scale=2 
--window keeps both|no|--window|--upright --scale max --hints --demo --window 
--fullscreen keeps both|no|--fullscreen|--upright --scale max --hints --demo --fullscreen 
turn and scale both chosen|no|--landscape --scale 2|--hints --demo --landscape --scale 2 
--no-demo chooses the demo|no|--no-demo|--upright --scale max --hints --no-demo 
--demo chooses the demo|no|--demo|--upright --scale max --hints --demo 
a relative recording|yes|--record run.txt|--hints --record $here/run.txt 
a relative replay in a subfolder|yes|--replay sub/run.txt|--hints --replay $here/sub/run.txt 
an absolute path stays|yes|--replay /tmp/run.txt --record run2.txt|--hints --replay /tmp/run.txt --record $here/run2.txt 
a scale value is not a path|no|--scale 2 --record r.txt|--upright --hints --demo --scale 2 --record $here/r.txt 
a ranking place to watch is not a path|yes|--watch 3|--hints --watch 3 
a relative run to watch|yes|--watch run.txt|--hints --watch $here/run.txt 
a relative stage folder and layout, a code as given|yes|--stages sets/mine --edit stage.dat --play-code 1.1|--hints --stages $here/sets/mine --edit $here/stage.dat --play-code 1.1 
an absolute layout stays|yes|--edit /tmp/abs.dat|--hints --edit /tmp/abs.dat 
the hint chosen off|yes|--no-hints|--no-hints 
CASES
# A name with a space stays one argument, a file's or a folder's.
mkdir -p "$config/zelq-block" && : >"$config/zelq-block/settings"
run "$home" "" "$config" --record "my run.txt"
[ "$(tail -n +2 "$work/out")" = "$(printf '%s\n' --hints --record "$here/my run.txt")" ] ||
  fail "a recording name with a space: the game got $(tail -n +2 "$work/out" | tr '\n' ' ')"
run "$home" "" "$config" --stages "my set"
[ "$(tail -n +2 "$work/out")" = "$(printf '%s\n' --hints --stages "$here/my set")" ] ||
  fail "a stage folder name with a space: the game got $(tail -n +2 "$work/out" | tr '\n' ' ')"
# The world ranking's options reach the game as given, first and alone, in the folder the
# player started from, where a relative recording's name holds.
while IFS='|' read -r what args; do
  # shellcheck disable=SC2086
  run "$home" "" "" $args
  [ "$status" -eq 0 ] || fail "$what: status $status: $(cat "$work/err")"
  [ "$(head -n 1 "$work/out")" = "$here" ] || fail "$what: the game ran in $(head -n 1 "$work/out"), not $here"
  got=$(tail -n +2 "$work/out" | tr '\n' ' ')
  [ "$got" = "$args " ] || fail "$what: the game got '$got', not '$args '"
done <<CASES
a recording sent|--send http://127.0.0.1:8 run.txt --name ME
the world ranking shown|--world http://127.0.0.1:8
CASES
# A relative XDG_CONFIG_HOME is ignored: the settings under ~/.config count.
mkdir -p "$home/.config/zelq-block" && : >"$home/.config/zelq-block/settings"
run "$home" "" "relative"
[ "$(tail -n +2 "$work/out")" = "--hints" ] || fail "with ~/.config/zelq-block/settings and a relative XDG_CONFIG_HOME, view options were added"
rm -rf "$home/.config"

# The game's own rule for the folders: a relative HOME names none, so nothing starts.
run "relative home" "" ""
[ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "zelq-block: HOME is not an absolute path, so there is no folder for the game's files" ] ||
  fail "a relative HOME: status $status, standard error: $(cat "$work/err")"
[ -e "$work/elsewhere/relative home" ] && fail "a relative HOME made a folder where the launcher started"

# A folder that cannot be made: one line naming it, status 1, the game not started.
: >"$work/a file"
run "$home" "$work/a file" ""
[ "$status" -eq 1 ] || fail "a folder that cannot be made: status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$work/a file/zelq-block" "$work/err" ||
  fail "a folder that cannot be made: standard error was: $(cat "$work/err")"
[ -s "$work/out" ] && fail "the game was started although the folder could not be made"

[ "$failures" -eq 0 ] && echo "launcher: folders, links, ranking, view options and failure all as expected"
exit $((failures > 0))
