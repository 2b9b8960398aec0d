#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time on its seed
# corpus. Any crash, sanitizer report, leak or input slower than a second (FUZZ_TIMEOUT) fails the
# run.
set -euo pipefail
# The source tree from the script's own place, whatever the current folder, a link to the
# script or CDPATH (which makes `cd` print the folder it found).
top=$(realpath "$(dirname "$(realpath "$0")")/../..")
build=$(realpath -m "${1:-$top/build-fuzz}")
seconds=${FUZZ_SECONDS:-30}
# A second of the clock, not of a processor: a run that shares the machine may allow more.
slowest=${FUZZ_TIMEOUT:-1}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DFUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(fuzz_text_to_number fuzz_read_fields fuzz_hole_file fuzz_hall_of_fame fuzz_replay_script fuzz_journal fuzz_link)
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"
# Each target runs single-threaded on a core of its own: with fewer cores than targets they take
# turns, as many at a time as there are cores, each for its whole time.
parallel=${FUZZ_JOBS:-$(nproc)}
fuzz_one() {
  local t=$1 name=${1#fuzz_} work
  work=$(mktemp -d)
  cp -r "$top/tests/fuzz/corpus/$name/." "$work/"
  if (cd "$work" && "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout="$slowest" -rss_limit_mb=1024 \
      -max_len=4096 -print_final_stats=1 "$work" 2>"$work.log"); then
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work.log" | sed "s/^/  $name: /"
    rm -rf "$work" "$work.log"
  else
    tail -n 40 "$work.log"
    echo "fuzz target $name failed" >&2
    return 1
  fi
}
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  echo "fuzzing ${t#fuzz_} for ${seconds}s"
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzzing passed"
