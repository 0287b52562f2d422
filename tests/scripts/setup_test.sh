#!/usr/bin/env bash
# ensure_packages of scripts/setup.sh with stand-ins for dpkg-query, id, sudo and
# apt-get on a PATH of their own: as root, as a user with sudo, and as a user without.
# Usage: setup_test.sh repo-root
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL ($1): $2"
  failures=$((failures + 1))
}

# Makes a PATH folder holding grep and env, the stand-ins, and sudo when asked.
make_bin() {
  local bin=$1 uid=$2 with_sudo=$3
  mkdir -p "$bin"
  ln -s "$(command -v grep)" "$bin/grep"
  ln -s "$(command -v env)" "$bin/env"
  printf '#!%s\nexit 1\n' "$BASH" >"$bin/dpkg-query"  # nothing is installed
  printf '#!%s\necho %s\n' "$BASH" "$uid" >"$bin/id"
  printf '#!%s\necho "apt-get $* as ${SUDO_RAN:-caller} DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset}" >>"%s/log"\n' \
    "$BASH" "$work" >"$bin/apt-get"
  if [ "$with_sudo" = 1 ]; then
    # Like sudo's default env_reset: the caller's environment does not get through.
    printf '#!%s\nexec -c env PATH="$PATH" SUDO_RAN=root "$@"\n' "$BASH" >"$bin/sudo"
  fi
  chmod +x "$bin"/*
}

# run_case NAME UID WITH-SUDO: sources setup.sh and asks for two packages.
run_case() {
  local name=$1 bin=$work/$1
  make_bin "$bin" "$2" "$3"
  rm -f "$work/log"
  PATH=$bin DEBIAN_FRONTEND=readline "$BASH" -c \
    'source "$1/scripts/setup.sh"; ensure_packages alpha beta' _ "$root" >"$work/out" 2>"$work/err"
  status=$?
}

run_case root 0 0
[ "$status" -eq 0 ] || fail root "status $status"
grep -qx 'apt-get install -y -qq --no-install-recommends alpha beta as caller DEBIAN_FRONTEND=noninteractive' \
  "$work/log" || fail root "apt-get install not run as expected: $(cat "$work/log")"

run_case user-with-sudo 1000 1
[ "$status" -eq 0 ] || fail user-with-sudo "status $status"
grep -qx 'apt-get update -qq as root DEBIAN_FRONTEND=unset' "$work/log" ||
  fail user-with-sudo "apt-get update not run through sudo: $(cat "$work/log")"
grep -qx 'apt-get install -y -qq --no-install-recommends alpha beta as root DEBIAN_FRONTEND=noninteractive' \
  "$work/log" || fail user-with-sudo "DEBIAN_FRONTEND did not reach apt-get through sudo: $(cat "$work/log")"

run_case user-without-sudo 1000 0
[ "$status" -eq 1 ] || fail user-without-sudo "status $status, not 1"
[ ! -e "$work/log" ] || fail user-without-sudo "apt-get was run: $(cat "$work/log")"
grep -q 'alpha beta' "$work/err" && grep -q 'apt-get install' "$work/err" ||
  fail user-without-sudo "the packages and the command were not printed: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "ensure_packages: root, sudo and no sudo all fine"
exit $((failures > 0))
