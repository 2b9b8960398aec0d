#!/usr/bin/env bash
# bench_course finds again, stroke for stroke, the stored script that ./bench times: the
# search tries each stroke on a game of its own, which must hold everything the roll looks at
# (the cup's place as well as the walls), or it finds no way into the cup and ./bench stops.
#   bench_course_test.sh BENCH_COURSE DATA_DIR STORED_SCRIPT
set -euo pipefail
bench_course=$1 data=$2 stored=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in $(seq 1 18); do cp "$data/HOLE$n.DAT" "$work/"; done
"$bench_course" "$work" "$work/course1.txt"
if ! cmp -s "$work/course1.txt" "$stored"; then
  diff "$stored" "$work/course1.txt" | head -20 >&2
  echo "bench_course: the script differs from $stored" >&2
  exit 1
fi
