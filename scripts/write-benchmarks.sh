#!/usr/bin/env bash
# Writes BENCHMARKS.md from what ./bench measured: write-benchmarks.sh WORK BUILD OUT, where WORK
# holds results.txt (a figure a line: name value), growth.md and holes.md (the rows of the two
# growth tables) and run.env (the run's own facts: when, the load, the stolen time, ...), and
# BUILD the release build whose bench_journal adds the journal's section. The table of figures
# against their goals is also printed.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$1 build=$2 out=$3
results=$work/results.txt
# shellcheck source=/dev/null
source "$work/run.env"

# ---------------------------------------------------------------------------------------------
# The table.
# ---------------------------------------------------------------------------------------------
value() { awk -v k="$1" '$1 == k {print $2; found = 1} END {if (!found) print "n/a"}' "$results"; }
# pass when $1 < $2 (or |$1| < $2 with "abs")
verdict() {
  awk -v v="$1" -v goal="$2" -v mode="${3:-}" 'BEGIN {
    if (v == "n/a") { print "FAIL"; exit }
    if (mode == "abs" && v < 0) v = -v
    print (v + 0 < goal + 0) ? "pass" : "FAIL" }'
}
refresh_ms=16.7
frame_goal=$(awk -v r="$refresh_ms" 'BEGIN {printf "%.1f", r + 2}')
rows=()
row() { rows+=("| $1 | $2 | $3 | $4 |"); }
v=$(value tones_mean_period_error_percent)
row "Tone pacing: mean period of the bus game's draw-erase pair, off 48 sub-ticks by" "${v} %" "within ±0.1 %" "$(verdict "$v" 0.1 abs)"
v=$(value tones_worst_period_off_ms)
row "Tone pacing: worst single period off by, on the program's clock" "${v} ms" "< 2 ms" "$(verdict "$v" 2)"
v=$(value tones_host_worst_period_off_ms)
row "Tone pacing on the host's clock, which the program's may run a display frame ahead of: worst single period off by" "${v} ms" "< ${frame_goal} ms" "$(verdict "$v" "$frame_goal")"
v=$(value golf_title_cpu)
row "CPU, minigolf's title page (the rolling ball) in its window" "${v} % of a core" "< 1 %" "$(verdict "$v" 1)"
v=$(value golf_title_wakeups)
row "Wake-ups of all minigolf's threads on its title page (context switches)" "${v} a second" "at most 70" "$(verdict "$v" 70.05)"
v=$(value title_ms_per_step)
row "Title ball: one step (a pixel, or a turn) every, over 3 s ($(value title_pictures_per_second) pictures a second; the program's clock at most $(value title_worst_lead_ms) ms ahead)" "${v} ms" "within 10 % of 4.4 ms, its pace before the program's clock ran ahead" "$(awk -v v="$v" 'BEGIN {print (v >= 3.96 && v <= 4.84) ? "pass" : "FAIL"}')"
v=$(value golf_prompt_cpu)
row "CPU, minigolf waiting at a prompt in its window" "${v} % of a core" "< 0.15 %" "$(verdict "$v" 0.15)"
v=$(value golf_prompt_wakeups)
row "Wake-ups of all minigolf's threads at that prompt (context switches)" "${v} a second" "at most 10" "$(verdict "$v" 10.05)"
v=$(value bus_ride_cpu)
row "CPU, busjump riding" "${v} % of a core" "< 0.5 %" "$(verdict "$v" 0.5)"
v=$(value bus_ride_wakeups)
row "Wake-ups of all busjump's threads riding (context switches)" "${v} a second" "at most 70" "$(verdict "$v" 70.05)"
v=$(value first_frame_median_ms)
row "Start of minigolf to its first picture in the window (median of 9; worst $(value first_frame_worst_ms) ms)" "${v} ms" "< 60 ms" "$(verdict "$v" 60)"
v=$(value latency_median_ms)
row "Key to the presented echo, median of 50" "${v} ms" "< ${frame_goal} ms" "$(verdict "$v" "$frame_goal")"
v=$(value latency_worst_ms)
row "Key to the presented echo, worst of 50" "${v} ms" "< ${frame_goal} ms" "$(verdict "$v" "$frame_goal")"
v=$(value draw_640_ms)
row "Frame to window picture, 640x200, every dot new (mean of 1000)" "${v} ms" "< 0.2 ms" "$(verdict "$v" 0.2)"
v=$(value draw_320_ms)
row "Frame to window picture, 320x200, every dot new (mean of 1000)" "${v} ms" "< 0.2 ms" "$(verdict "$v" 0.2)"
v=$(value replay_game_ms)
row "Whole scripted 18-hole game (course 1) through replay" "${v} ms" "< 1000 ms" "$(verdict "$v" 1000)"
v=$(value golf_peak_mb)
row "Peak memory (VmHWM), minigolf after 10 s at a prompt" "${v} MB" "< 40 MB" "$(verdict "$v" 40)"
v=$(value bus_peak_mb)
row "Peak memory (VmHWM), busjump riding" "${v} MB" "< 40 MB" "$(verdict "$v" 40)"
v=$(value web_first_picture_ms)
row "Page load to the first picture, minigolf from a local server (median of 5; worst $(value web_first_picture_worst_ms) ms)" "${v} ms" "< 1000 ms" "$(verdict "$v" 1000)"
v=$(value web_compressed_first_picture_ms)
row "Page load to the first picture, minigolf from a local ./play web (compressed; median of 5)" "${v} ms" "< 150 ms" "$(verdict "$v" 150)"
v=$(value web_fast3g_first_picture_ms)
row "Page load to the first picture, minigolf on Chromium's Fast 3G profile (median of 3; the loading picture at $(value web_fast3g_cover_ms) ms)" "${v} ms" "< 3000 ms" "$(verdict "$v" 3000)"
v=$(value web_minigolf_wire_kb)
row "minigolf's first visit on the wire to its first picture ($(value web_minigolf_requests) requests)" "${v} KB" "< 250 KB" "$(verdict "$v" 250)"
v=$(value web_minigolf_mb)
row "Page script and WebAssembly, minigolf" "${v} MB" "< 1.5 MB" "$(verdict "$v" 1.5)"
v=$(value web_busjump_mb)
row "Page script and WebAssembly, busjump" "${v} MB" "< 1.5 MB" "$(verdict "$v" 1.5)"
blank=$(value web_blank_cpu)
# A page's figure beside the blank page's of the same run and, where the page shows a changing
# picture, beside the browser's own cost of showing one as often; against its goal.
page_row() {
  local v floor=""
  v=$(value "web_$1_cpu")
  [ -n "${4:-}" ] && floor="; a page that only changes its canvas $4 $(value "web_$5_cpu") %"
  row "CPU, all the browser's processes, $2 ($(value "web_$1_draws") pictures drawn and $(value "web_$1_wakes") wakes of the program a second; a blank page ${blank} %${floor})" \
    "${v} % of a core" "< $3 %" "$(verdict "$v" "$3")"
}
page_row golf_title "minigolf's title page (the rolling ball)" 3 "at every display frame" frame_floor
page_row bus_title "busjump's title page (\"press any key\")" 1
page_row prompt "minigolf waiting at \"Do you want sound(Y/N)?\" (the cursor blinking)" 1.5 "3.75 times a second" blink_floor

table=$(printf '%s\n' "| Figure | Measured | Goal | Pass/fail |" "|---|---|---|---|" "${rows[@]}")
echo
echo "$table"

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
cat > "$out" <<EOF
# Benchmarks

The latest run of \`./bench\` ($started):

$table

## How the cost grows

A whole game of course 1 through \`replay\` (no sound, every stroke the first of a shortest way
into the cup, found by \`bench_course\` with the game's own roll; mean of 5 runs):

| Players | Strokes | Replay time (ms) | ms a stroke |
|---|---|---|---|
$(cat "$work/growth.md")

\`holecheck FILE\` for each shipped hole (mean of 5 runs of the whole program), against the
hole's wall records and the tee columns it checks:

| Hole file | Walls | Tee columns | holecheck (ms) |
|---|---|---|---|
$(cat "$work/holes.md")

## The machine

- CPU: $cpu, $(nproc) cores
- Kernel: $(uname -sr)
- Load average (1, 5, 15 min): $load_before at the start, $load_after at the end
- Window size: $(value window_width | cut -d. -f1)x$(value window_height | cut -d. -f1) on a 1280x1024 virtual display (Xvfb), picture drawn with $(awk '$1 == "drawing" {print $2}' "$results")
- Time stolen by the hypervisor during the run: $steal % of all processor time
- Timer: a plain 5 ms sleep wakes late by $(value tones_host_sleep_late_p99_ms) ms at the 99th percentile, $(value tones_host_sleep_late_worst_ms) ms at worst (\`bench_tones\`)
- Tone pacing run with $priority

## The command

    ./bench

It installs what it needs (xvfb, xauth, xdotool, hyperfine and the build tools), builds in
release mode into \`build-bench\` and runs every measurement; \`BENCHMARKS.md\` is written anew.

## How each figure is measured

- **Tone pacing**: \`bench_tones\` asks for 500 pairs of tones as the bus game's \`show_bike\`
  does (half a tick of engine tone, one tick of silence) on the window back end,
  and times the return of every pair: the mean period against 48 sub-ticks (82.39 ms) and the
  worst single period's distance from it, on the program's clock (which places the tones, and
  which the window back end runs up to a display frame ahead of the host's) and on the host's.
- **CPU**: the real \`minigolf\` and \`busjump\` in a window under Xvfb, driven by xdotool key
  events (minigolf: a key ends the title page, then it waits at "Do you want sound(Y/N)?";
  busjump: two keys pass the title and the instructions, then five "6"s to ride); the run time
  of all the process's threads from \`/proc/PID/task/*/schedstat\` over 10 s of wall time.
- **Wake-ups**: over the same 10 s, the voluntary and involuntary context switches of all the
  process's threads, from \`/proc/PID/task/*/status\`. The title page is measured the same way,
  from 1.5 s after the window appeared, before the key that ends it.
- **Title ball**: \`bench_sdl title 3\` runs minigolf's title page on the window back end and
  counts the new pictures the program hands over (one a step of the ball: drawn, shown while
  the program waits, erased) over 3 s of the host's clock after a second of warming up; it
  also takes the pictures the window presented a second and, at every call, how far the
  program's clock was ahead of the host's.
- **First picture**: \`bench_sdl first-frame\` forks and execs itself; the child opens the
  window as minigolf's \`main\` does and runs \`minigolf_main\`, stopped as soon as the window has
  presented the program's first picture. The time runs from just before the fork to that
  present (the steady clock is the same in both processes). Xvfb runs with \`-noreset\`, as a
  desktop's display server does not reset between programs: without it the server resets and
  recompiles its keymap (\`xkbcomp\`) whenever its last client leaves, and the next program's
  \`SDL_Init\` waits for that (66-67 ms instead of 28 ms, two rounds of \`first-frame 9\`).
- **Key latency**: \`bench_sdl latency\`: \`input_line\` waits in a session on the window back end;
  a second thread pushes one \`SDL_TEXTINPUT\` at irregular moments (40-120 ms apart, so every
  phase of the refresh and of the cursor's blink is met) and takes the time from the push to
  the present of the first picture with a new frame version, from the back end's
  \`draw_stats()\`. The goal is one frame of a 60 Hz display plus 2 ms.
- **Frame to picture**: \`bench_sdl draw\`: the back end's whole draw path (rendering the
  adapter's dots, the enlargement to the window and the present) for 1000 frames in which
  every dot differs from the frame before, at the default window size. Frames in which one
  dot changed took $(value draw_640_one_dot_ms) ms (640x200) and $(value draw_320_one_dot_ms) ms (320x200) in this run.
- **Whole game**: \`replay minigolf\` on course 1 (\`data/HOLE1.DAT\` ... \`HOLE18.DAT\`) from the
  title to the end of the program: one player, no sound, $strokes strokes (each the first of a
  shortest way into the cup, as \`bench_course\` found them with the game's own roll), the
  score cards, the hall of fame and "N" to the play-again question. Played from
  $script_note; timed with $timing.
- **Pages**: \`tests/browser/bench.mjs\` with headless Chromium and the site in \`build-web/site\`
  served from 127.0.0.1: the time from the navigation to the first picture the page's
  \`cga.frame()\` has, each load in a fresh profile; the sizes of \`minigolf.js\` +
  \`minigolf.wasm\` and \`busjump.js\` + \`busjump.wasm\` as served (not compressed); the CPU
  time of all the browser's processes (the browser, its GPU process, the tab's renderer and
  helpers: every process under the one puppeteer started, from \`/proc/PID/stat\`) over 10 s,
  each page in a browser of its own, once it had reached its screen, drawn its first picture,
  its site worker had installed and the browser's cost had settled (two 1-second windows in a
  row within a tenth, or 0.3 % of a core, of each other: Chromium goes on starting up for a
  second or two after the page is shown): a blank page (\`about:blank\`); two pages with
  nothing but a 320 x 200 canvas in which a strip of 8 rows changes at every display frame and
  3.75 times a second, the browser's own cost of showing a picture that changes as often as
  the title's rolling ball and the cursor's blink; minigolf's title page, busjump's title page
  and minigolf waiting at "Do you want sound(Y/N)?", with the pictures the page drew
  (\`cga.draws()\`) and the times the program came back from the browser (\`cga.wakes()\`) a
  second.
- **Peak memory**: VmHWM from \`/proc/PID/status\` of the same two windowed runs, read at the end
  of their 10 s.
EOF
# The journal's figures, a section of their own at the end.
SDL_VIDEODRIVER=dummy "$build/tools/bench_journal" tests/fixtures/golf/ace.dat tests/replay/minigolf_course1.txt --section >> "$out"
if [ -f docs/benchmark-notes.md ]; then
  { echo; cat docs/benchmark-notes.md; } >> "$out"
fi
