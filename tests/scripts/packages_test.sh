#!/usr/bin/env bash
# install_packages (scripts/packages.sh) as a user who is not root meets it: with sudo, with a
# sudo that refuses, and with none. The host's commands are stand-ins on a PATH of their own
# that write down how they were called; the line printed for root is run through a stand-in
# `su`, so the test sees what that line does on a bare system.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# A bare system sets no front end for debconf.
unset DEBIAN_FRONTEND

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A PATH holding only the stand-ins and the few real tools the script and the stand-ins use.
make_host() {  # make_host DIR SUDO(none|works|refuses)
  local bin=$1/bin log=$1/log
  mkdir -p "$bin"
  local tool
  for tool in sh bash grep cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!/bin/sh\necho 1000\n' > "$bin/id"
  # Installed: only what INSTALLED names.
  printf '#!/bin/sh\ncase " $INSTALLED " in *" $3 "*) echo "install ok installed" ;; esac\n' > "$bin/dpkg-query"
  printf '#!/bin/sh\necho "apt-get ${DEBIAN_FRONTEND:-interactive} $*" >> "%s"\n' "$log" > "$bin/apt-get"
  printf '#!/bin/sh\n[ "$1" = -c ] || exit 2\necho "su" >> "%s"\nexec sh -c "$2"\n' "$log" > "$bin/su"
  case $2 in
    works) printf '#!/bin/sh\necho "sudo" >> "%s"\nexec "$@"\n' "$log" > "$bin/sudo" ;;
    refuses) printf '#!/bin/sh\necho "sudo" >> "%s"\necho "not in the sudoers file" >&2\nexit 1\n' "$log" > "$bin/sudo" ;;
  esac
  chmod +x "$bin"/*
  : > "$log"
}

# Runs install_packages as ./play does; leaves its status, error output and log in DIR.
run_install() {  # run_install DIR INSTALLED PACKAGE...
  local dir=$1 installed=$2
  shift 2
  set +e
  INSTALLED=$installed PATH=$dir/bin bash -c 'set -euo pipefail; source "$0"; install_packages "$@"' \
    "$src/scripts/packages.sh" "$@" < /dev/null 2> "$dir/err"
  echo $? > "$dir/status"
  set -e
}

expect_file() {  # expect_file CASE FILE WANTED
  local got
  got=$(cat "$2")
  [ "$got" = "$3" ] || fail "$1: $(basename "$2") is
$got
wanted
$3"
}

line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y cmake libsdl2-dev"
installs='apt-get interactive update\napt-get noninteractive install -y cmake libsdl2-dev'

# case | sudo | what the run writes down | status
while IFS='|' read -r name sudo log status; do
  dir=$scratch/$name
  make_host "$dir" "$sudo"
  run_install "$dir" "build-essential" build-essential cmake libsdl2-dev
  expect_file "$name" "$dir/status" "$status"
  expect_file "$name" "$dir/log" "$(printf '%b' "$log")"
  if [ "$status" != 0 ]; then
    # The printed line, run as root on the bare system, installs exactly what is missing.
    printed=$(grep -v '^Please\|sudoers' "$dir/err" | sed 's/^ *//')
    [ "$printed" = "su -c '$line'" ] || fail "$name: printed $printed"
    : > "$dir/log"
    (cd "$dir" && INSTALLED= PATH=$dir/bin sh -c "$printed" < /dev/null) || fail "$name: the printed line failed"
    expect_file "$name (the printed line)" "$dir/log" "$(printf 'su\n%b' "$installs")"
  fi
done <<EOF
with sudo|works|sudo\n$installs|0
sudo refuses|refuses|sudo|1
no sudo|none||1
EOF

# Nothing missing: nothing is run and nothing is said.
dir=$scratch/nothing-missing
make_host "$dir" none
run_install "$dir" "cmake libsdl2-dev" cmake libsdl2-dev
expect_file "nothing missing" "$dir/status" 0
expect_file "nothing missing" "$dir/log" ""
expect_file "nothing missing" "$dir/err" ""

[ "$failures" -eq 0 ] && echo "install_packages: all cases pass"
exit $((failures > 0))
