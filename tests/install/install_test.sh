#!/usr/bin/env bash
# Installs the game into a temporary prefix and checks it as a user and a packager would:
# the file list; the desktop entry, AppStream file and manual page through their
# validators; the installed launcher under Xvfb from an unrelated folder with a temporary
# HOME (the window opens, Escape quits, the player's ranking is made and a second start
# keeps it) with the prefix unchanged; then the same from the .deb that cpack makes,
# unpacked with dpkg-deb, after lintian found no error or warning in it, and the server's
# package beside it (its unit, lintian, and its program finding the game's data and
# serving the page packed with it, or none); and the launcher run against the source tree
# (as ./play does) leaves every tracked file as it was.
# Exits 77 (reported as skipped) only when a tool it needs is not installed.
# Usage: install_test.sh build-dir source-dir
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
SKIP=77
TITLE="ZELQ - block"
APP_ID=io.github.zelqblock.ZelqBlock

for tool in Xvfb xdotool desktop-file-validate appstreamcli man cpack dpkg-deb dpkg-shlibdeps fakeroot file lintian git; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh lists it; ./test installs it)"
    exit $SKIP
  fi
done

source "$src/tests/window/xvfb.sh"
session_begin

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# --- install into a temporary prefix, check the file list ---
prefix="$work/prefix"
# A folder the prefix had before the install, which the uninstall must leave.
mkdir -p "$prefix/share/man"
"$src/packaging/install.sh" "$build" "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "packaging/install.sh failed"; exit 1; }
expected=(
  games/zelq-block
  games/zelq-block-sim
  lib/games/zelq-block/zelq-block
  share/games/zelq-block/ending01.png
  share/applications/$APP_ID.desktop
  share/metainfo/$APP_ID.metainfo.xml
  share/man/man6/zelq-block.6.gz
  share/man/man6/zelq-block-sim.6.gz
  share/doc/zelq-block/README.md
  share/doc/zelq-block/copyright
  share/doc/zelq-block/changelog.gz
)
for size in 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"); done
# The world ranking server, where its packages let it be built.
if [ -x "$build/server/zelq-block-server" ]; then
  expected+=(bin/zelq-block-server bin/zelq-block-world share/man/man1/zelq-block-server.1.gz
    share/man/man1/zelq-block-world.1.gz lib/systemd/system/zelq-block-server.service
    share/doc/zelq-block-server/world.md share/doc/zelq-block-server/copyright share/doc/zelq-block-server/changelog.gz)
fi
for file in "$src"/data/*; do expected+=("share/games/zelq-block/data/${file##*/}"); done
# The page goes with the server where web/build has built it (the suite's web tests do,
# and run first): the build's ZELQ_SERVER_SITE, build-web/site by default. The test
# never builds it; without it the server's package carries no page.
site=$(sed -n 's/^ZELQ_SERVER_SITE:PATH=//p' "$build/CMakeCache.txt")
if [ -x "$build/server/zelq-block-server" ] && [ -n "$site" ] && [ -f "$site/index.html" ]; then
  while IFS= read -r file; do expected+=("share/zelq-block-server/site/$file"); done \
    < <(cd "$site" && find . -type f | sed 's|^\./||')
else
  site=
  echo "NOTE: no built page (web/build): the server is installed and packed without one"
fi
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff "$work/expected" "$work/installed" >"$work/list.diff" || { fail "installed files differ from the list (< missing, > extra):"; cat "$work/list.diff"; }
[ -x "$prefix/games/zelq-block" ] || fail "the launcher is not executable"
# The simulator checks a run with the installed game's data, as docs/runs.md shows.
verified=$("$prefix/games/zelq-block-sim" --verify "$prefix/share/games/zelq-block/data/demo.rec" \
  --data "$prefix/share/games/zelq-block" 2>&1) || fail "the installed simulator does not verify the shipped demo: $verified"
case $verified in *'"ok":true'*) ;; *) fail "the installed simulator's verdict on the shipped demo: $verified" ;; esac
for size in 32 48 64 128 256; do
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  got=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" |
    awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# --- validators: silence is success ---
out=$(desktop-file-validate "$prefix/share/applications/$APP_ID.desktop" 2>&1) && [ -z "$out" ] ||
  fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$prefix/share/metainfo/$APP_ID.metainfo.xml" >"$work/as.log" 2>&1 ||
  { fail "appstreamcli validate:"; cat "$work/as.log"; }
grep -q "<release version=\"$(sed -n 's/^project(zelq_block VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")\"" \
  "$prefix/share/metainfo/$APP_ID.metainfo.xml" || fail "the AppStream release is not the version in CMakeLists.txt"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man6/zelq-block.6.gz" 2>&1 >"$work/man.txt")
[ -z "$warnings" ] || fail "man --warnings: $warnings"
for section in SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS"; do
  grep -q "^$section" "$work/man.txt" || fail "the manual page has no $section section"
done

# --- the world ranking server, where it is built ---
# http_get URL FILE: the body into FILE; prints the status (000 when none came).
http_get() {
  python3 - "$1" "$2" <<'PY'
import sys, urllib.error, urllib.request
try:
    with urllib.request.urlopen(sys.argv[1], timeout=30) as answer:
        status, body = answer.status, answer.read()
except urllib.error.HTTPError as error:
    status, body = error.code, error.read()
except OSError:
    status, body = 0, b""
open(sys.argv[2], "wb").write(body)
print("%03d" % status)
PY
}

# check_server WHAT ROOT PREFIX [PAGE]: the unit under ROOT starts PREFIX's own program and
# passes systemd-analyze verify, and that program, started as the unit starts it (no
# --data, no --site) from an unrelated folder, finds the game's data installed beside it
# (its first line says it listens) and serves the page installed with it at /: the
# built index.html when PAGE is "page", a 404 (the API alone) when it is "none", and
# also when it is "off", which starts the program with --no-site.
check_server() {
  local what=$1 root=$2 prefix=$3 page=${4:-none}
  local extra=()
  [ "$page" = off ] && extra=(--no-site)
  local unit="$root$prefix/lib/systemd/system/zelq-block-server.service"
  grep -q "^ExecStart=$prefix/bin/zelq-block-server " "$unit" ||
    fail "$what: the unit does not start $prefix/bin/zelq-block-server: $(grep '^ExecStart' "$unit")"
  # A package's unit is verified with the program where it was unpacked (verify wants it
  # to exist); the rest of the unit as it is.
  sed "s#^ExecStart=$prefix/#ExecStart=$root$prefix/#" "$unit" >"$work/verify.service"
  local out
  out=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$work/verify.service" 2>&1)
  [ $? -eq 0 ] && [ -z "$out" ] || fail "$what: systemd-analyze verify: $out"
  mkdir -p "$work/unrelated"
  local out_file="$work/$what-server.out" err_file="$work/$what-server.err"
  # The subshell drops the script's exit trap: killed before its exec, it would run it.
  (trap - EXIT; cd "$work/unrelated" && exec "$root$prefix/bin/zelq-block-server" --listen 127.0.0.1:0 \
    --db "$work/$what.db" "${extra[@]}") >"$out_file" 2>"$err_file" &
  local pid=$! i
  # Until it says where it listens, or ends (no data: status 2 at once); 60 s at most.
  for ((i = 0; i < 600; i++)); do
    grep -q . "$out_file" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local first status
  first=$(head -n 1 "$out_file")
  case "$first" in
    "listening on "*)
      status=$(http_get "http://${first#listening on }/" "$work/$what-index.html")
      if [ "$page" = page ]; then
        [ "$status" = 200 ] && cmp -s "$work/$what-index.html" "$root$prefix/share/zelq-block-server/site/index.html" ||
          fail "$what: the installed server does not serve its page's index.html at / (status $status)"
      else
        [ "$status" = 404 ] || fail "$what: the server without a page answers / with $status, not 404"
      fi
      ;;
    *) fail "$what: the installed server did not start without --data: $first $(cat "$err_file")" ;;
  esac
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
if [ -x "$build/server/zelq-block-server" ] && command -v systemd-analyze >/dev/null; then
  check_server installed "" "$prefix" "${site:+page}"
  [ -n "$site" ] && check_server installed-no-site "" "$prefix" off
  # Neither the server nor its client loads SDL: their replays run the game's modules
  # without its devices (zelq-headless).
  for program in zelq-block-server zelq-block-world; do
    needed=$(objdump -p "$prefix/bin/$program" | grep -i 'NEEDED.*sdl')
    [ -z "$needed" ] || fail "the installed $program loads SDL: $needed"
  done
fi

# --- the game under Xvfb ---
xvfb_start "$work" 1280x1024x24 >"$work/xvfb.out" || {
  echo "SKIPPED: no X server could be started:"
  cat "$work/xvfb.out"
  exit $SKIP
}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/scripts/lsan.supp}
unset XDG_DATA_HOME XDG_CONFIG_HOME

# play WHAT HOME COMMAND...: starts the command from an unrelated folder with that HOME,
# waits for the window, checks that the game runs in the player's folder, quits with
# Escape and expects status 0.
play() {
  local what=$1 home=$2
  shift 2
  mkdir -p "$work/unrelated"
  (cd "$work/unrelated" && HOME="$home" exec "$@") >"$work/game.log" 2>&1 &
  game_pid=$!
  local wid
  wid=$(window_wait "$game_pid" "$TITLE")
  if [ -z "$wid" ]; then
    fail "$what: no window titled \"$TITLE\" appeared"
    cat "$work/game.log"
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=
    return
  fi
  # The game writes its ranking relative to where it runs: the player's folder.
  local cwd
  cwd=$(readlink "/proc/$game_pid/cwd")
  [ "$cwd" = "$home/.local/share/zelq-block" ] || fail "$what: the game runs in $cwd, not the player's folder"
  xdotool windowfocus --sync "$wid" key Escape
  if ! process_wait_end "$game_pid"; then
    fail "$what: Escape did not end the game"
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  else
    wait "$game_pid"
    local status=$?
    [ "$status" -eq 0 ] || { fail "$what: exit status $status"; cat "$work/game.log"; }
  fi
  game_pid=
}

# snapshot DIR: every file under it with its size, mode and content hash.
snapshot() {
  (cd "$1" && find . -printf '%p %y %m %s\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# play_twice WHAT LAUNCHER SHIPPED-RANKING: two starts with a fresh HOME; the first makes
# the player's ranking from the shipped one, the second keeps what the player has.
play_twice() {
  local what=$1 launcher=$2 shipped=$3
  local home="$work/home $what"
  mkdir -p "$home"
  local ranking="$home/.local/share/zelq-block/data/hiscore.dat"
  play "$what, first start" "$home" "$launcher"
  if [ -f "$ranking" ] && [ ! -L "$ranking" ]; then
    cmp -s "$ranking" "$shipped" || fail "$what: the first ranking is not the shipped one"
    printf '70\n60\n50\n40\n30\n' >"$ranking"
    play "$what, second start" "$home" "$launcher"
    [ "$(cat "$ranking")" = "$(printf '70\n60\n50\n40\n30')" ] || fail "$what: the second start changed the ranking"
  else
    fail "$what: no ranking of the player's own at $ranking"
  fi
}

snapshot "$prefix" >"$work/prefix.before"
play_twice installed "$prefix/games/zelq-block" "$prefix/share/games/zelq-block/data/hiscore.dat"
snapshot "$prefix" >"$work/prefix.after"
diff -q "$work/prefix.before" "$work/prefix.after" >/dev/null || fail "running the game changed files under the prefix"
"$src/packaging/uninstall.sh" "$build" >"$work/uninstall.log" 2>&1 || { fail "packaging/uninstall.sh failed:"; cat "$work/uninstall.log"; }
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./share ./share/man " ] || fail "the uninstall left more than the prefix had before: $left"

# --- the Debian package ---
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
  { fail "cpack -G DEB failed:"; cat "$work/cpack.log"; }
deb=$(ls "$work/pkg"/zelq-block_*.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
  version=$(sed -n 's/^project(zelq_block VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
  [ "${deb##*/}" = "zelq-block_${version}_$(dpkg --print-architecture).deb" ] || fail "package named ${deb##*/}"
  dpkg-deb -f "$deb" Section | grep -qx games || fail "the package's section is not games"
  dpkg-deb -f "$deb" Depends | grep -q libsdl1.2 || fail "the package does not depend on SDL: $(dpkg-deb -f "$deb" Depends)"
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  grep -q '^[EW]:' "$work/lintian.log" && { fail "lintian reports errors or warnings:"; grep '^[EW]:' "$work/lintian.log"; }
  root="$work/root"
  dpkg-deb -x "$deb" "$root"
  [ -x "$root/usr/games/zelq-block" ] || fail "the package has no /usr/games/zelq-block"
  snapshot "$root" >"$work/root.before"
  play_twice package "$root/usr/games/zelq-block" "$root/usr/share/games/zelq-block/data/hiscore.dat"
  snapshot "$root" >"$work/root.after"
  diff -q "$work/root.before" "$work/root.after" >/dev/null || fail "running the packaged game changed files under /usr"
else
  fail "cpack made no zelq-block_*.deb"
fi
# The server's package beside it, unpacked over the game's (whose data it replays with).
if [ -x "$build/server/zelq-block-server" ]; then
  server_deb=$(ls "$work/pkg"/zelq-block-server_*.deb 2>/dev/null | head -n 1)
  if [ -n "$server_deb" ] && [ -n "$deb" ]; then
    lintian --tag-display-limit 0 "$server_deb" >"$work/lintian-server.log" 2>&1
    grep -q '^[EW]:' "$work/lintian-server.log" &&
      { fail "lintian reports errors or warnings on the server's package:"; grep '^[EW]:' "$work/lintian-server.log"; }
    # Its dependencies come from its programs' libraries: a headless server needs no SDL.
    dpkg-deb -f "$server_deb" Depends | grep -qi sdl &&
      fail "the server's package depends on SDL: $(dpkg-deb -f "$server_deb" Depends)"
    dpkg-deb -x "$server_deb" "$root"
    if command -v systemd-analyze >/dev/null; then
      check_server package "$root" /usr "${site:+page}"
      # The same package built without a page holds the same files but the site: the
      # server must still start, with the API alone.
      if [ -n "$site" ]; then
        rm -rf "$root/usr/share/zelq-block-server/site"
        check_server package-without-page "$root" /usr
      fi
    fi
  else
    fail "cpack made no zelq-block-server_*.deb"
  fi
fi

# --- the launcher against the source tree, as ./play runs it ---
# git status, and the content of every tracked file the game could touch: a checkout
# being worked on need not be clean, but playing must not change it.
tracked() { (cd "$src" && git status --porcelain && git ls-files -z -- data ending01.png | xargs -0 md5sum); }
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  tracked >"$work/tree.before"
  mkdir -p "$work/home play"
  play "./play's launcher" "$work/home play" env ZELQ_BLOCK_GAME="$build/zelq-block" ZELQ_BLOCK_CONTENT="$src" \
    "$src/scripts/zelq-block"
  tracked >"$work/tree.after"
  diff -q "$work/tree.before" "$work/tree.after" >/dev/null || fail "playing from the tree changed git status"
else
  echo "NOTE: $src is not a git checkout; the ./play check is left out"
fi

[ "$failures" -eq 0 ] && echo "install, validators, installed and packaged game, ./play: all as expected"
exit $((failures > 0))
