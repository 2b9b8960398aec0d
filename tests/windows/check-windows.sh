#!/usr/bin/env bash
# The Windows build under wine, beside the Linux build: replay.exe on every script of tests/replay
# writes the same screens, tones, pictures, sound and board as the Linux replay, byte for byte;
# two replay.exe games finishing together in one folder both enter the hall of fame; games killed
# around the save leave the old board or the new one whole, and a damaged board kept;
# holecheck.exe prints the Linux report of a hole; minigolf.exe opens a window showing the title page the
# Linux replay draws; and the installer installs silently, its Start-menu entry starts the game in
# its data folder, a newer install updates only the hole files the player has not changed, and
# the uninstaller leaves the hall of fame.
# Usage: check-windows.sh WINDOWS_BUILD LINUX_BUILD (the folder build-windows.sh filled, and a
# Linux build with tools/replay and tools/holecheck; build-windows.sh --with-tests makes the
# former). One wine prefix, made once, serves it all. Installs what it needs that is missing.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
source "$src/scripts/packages.sh"
# x11-utils finds the game's window, ImageMagick reads its picture back, Python compares it;
# xdotool types into it; nsis builds a newer installer of the same programs.
install_packages wine wine64 xvfb xauth x11-utils xdotool imagemagick python3 nsis
win=$(cd "${1:?usage: check-windows.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
linux=$(cd "${2:?usage: check-windows.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
stage=$win/stage
scratch=$(mktemp -d)
xvfb=
# A test that waits this long for the window or a file has found a fault.
generous=60

fail() {
  echo "check-windows: $*" >&2
  exit 1
}
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# wine keeps everything in its prefix: no menu entries or file associations reach the desktop of
# whoever runs the tests, and wine asks for no Mono or Gecko download. Its user folders
# (Desktop, Documents) are links to HOME, so HOME is a scratch folder too.
export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all HOME=$scratch/home
mkdir -p "$HOME"
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=nul

# Room for the game's window of 1280x960, whose picture is the screen's 640x200 enlarged by
# whole steps across, so that every pixel's centre shows its own colour.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1200x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq $((generous * 10))); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
  sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb gave no display"
export DISPLAY=:$(head -n1 "$scratch/display")

# One server for every wine process that follows, instead of one started and stopped for each.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot --init >/dev/null 2>&1
# Ends every program in the prefix (a game's window) and starts the server afresh.
restart_wine() {
  wineserver -k || true
  wineserver -w || true
  wineserver -p
}
winpath() { winepath -w "$1" 2>/dev/null; }

echo "-- the host's files"
wine "$win/games/tests/windows/host_files_windows_test.exe" --gtest_brief=1 >"$scratch/host_files.log" 2>&1 ||
  fail "host_files_windows_test.exe: $(cat "$scratch/host_files.log")"
echo "passed"

# The hole checker, on both builds, runs beside the replays that follow: it keeps one core busy
# for some ten seconds under wine, and the replays run one at a time. One hole: the checker plays
# every stroke from every cell, so the whole folder would cost the stage minutes; one hole runs
# the same code through its report. Its exit status says what it found, which the report says too.
(
  cd "$src/data"
  "$linux/tools/holecheck" HOLE10.DAT >"$scratch/holecheck.linux" || true
  wine "$stage/holecheck.exe" HOLE10.DAT >"$scratch/holecheck.windows" || true
) &
holecheck=$!

echo "-- replay.exe on every script"
scripts=("$src"/tests/replay/*.txt)
bat=$scratch/replays.bat
: >"$bat"
for script in "${scripts[@]}"; do
  name=$(basename "$script" .txt)
  game=${name%%_*}
  for side in linux windows; do
    mkdir -p "$scratch/$side/$name/out" "$scratch/$side/$name/dir"
    cp "$src"/data/HOLE*.DAT "$scratch/$side/$name/dir/"
  done
  "$linux/tools/replay" "$game" "$script" "$scratch/linux/$name/out" --dir "$scratch/linux/$name/dir" \
    --wav "$scratch/linux/$name/sound.wav" >"$scratch/linux/$name/stdout" 2>"$scratch/linux/$name/stderr" &&
    echo 0 >"$scratch/linux/$name/status" || echo $? >"$scratch/linux/$name/status"
  w=$scratch/windows/$name
  printf '"%s" %s "%s" "%s" --dir "%s" --wav "%s" >"%s" 2>"%s"\r\necho %%ERRORLEVEL%% >"%s"\r\n' \
    "$(winpath "$stage/replay.exe")" "$game" "$(winpath "$script")" "$(winpath "$w/out")" "$(winpath "$w/dir")" \
    "$(winpath "$w/sound.wav")" "$(winpath "$w/stdout")" "$(winpath "$w/stderr")" "$(winpath "$w/status")" >>"$bat"
done
# All the scripts in one wine process: cmd runs them one after another.
wine cmd /c "$(winpath "$bat")" >/dev/null
for script in "${scripts[@]}"; do
  name=$(basename "$script" .txt)
  l=$scratch/linux/$name
  w=$scratch/windows/$name
  [ "$(tr -d '\r ' <"$w/status")" = "$(cat "$l/status")" ] ||
    fail "$name: replay.exe exit status $(tr -d '\r ' <"$w/status"), the Linux replay's $(cat "$l/status"): $(cat "$w/stderr")"
  diff -r "$l/out" "$w/out" >/dev/null || fail "$name: replay.exe's screens differ: $(diff -rq "$l/out" "$w/out" | head -n5)"
  cmp -s "$l/sound.wav" "$w/sound.wav" || fail "$name: replay.exe's sound differs"
  diff -r "$l/dir" "$w/dir" >/dev/null || fail "$name: replay.exe left another folder: $(diff -rq "$l/dir" "$w/dir" | head -n5)"
  echo "$name: the same"
done

echo "-- two replay.exe games finishing together in one folder"
together=$scratch/together
games=()
mkdir -p "$together/dir" "$together/a" "$together/b"
cp "$src"/data/HOLE*.DAT "$together/dir/"
for who in a b; do
  wine "$stage/replay.exe" minigolf "$(winpath "$src/tests/replay/minigolf_course1.txt")" "$(winpath "$together/$who")" \
    --dir "$(winpath "$together/dir")" >/dev/null 2>"$together/$who.err" &
  games+=($!)
done
wait "${games[@]}" || fail "two games: a replay.exe failed: $(cat "$together"/*.err)"
board=$together/dir/ZARIZ18.DAT
[ -f "$board" ] || fail "two games: no hall of fame was written: $(cat "$together"/*.err)"
entries=$(tr '\r' '\n' <"$board" | grep -c '^ANN,' || true)
[ "$entries" = 2 ] || fail "two games: the hall of fame holds $entries entries of theirs, not 2: $(cat "$board")"
echo "both entered"

echo "-- replay.exe games killed around the save"
mkdir -p "$scratch/killed/holes"
cp "$src"/data/HOLE*.DAT "$scratch/killed/holes/"
python3 "$src/tests/windows/killed_saves.py" --exe "$stage/replay.exe" --linux-replay "$linux/tools/replay" \
  --script "$src/tests/replay/minigolf_course1.txt" --holes "$scratch/killed/holes" --scratch "$scratch/killed" \
  --wait "$generous" || fail "a game killed around the save"

echo "-- holecheck.exe"
wait "$holecheck"
[ -s "$scratch/holecheck.linux" ] || fail "the Linux holecheck printed no report"
# The console turns each line end into CR LF; the report is otherwise the same, byte for byte.
tr -d '\r' <"$scratch/holecheck.windows" | cmp -s - "$scratch/holecheck.linux" ||
  fail "holecheck.exe's report differs: $(tr -d '\r' <"$scratch/holecheck.windows" | diff "$scratch/holecheck.linux" - | head -n10)"
echo "the same report"

echo "-- minigolf.exe's window, killed"
title=$scratch/title
mkdir -p "$title"
cp "$src"/data/HOLE*.DAT "$title/"
(cd "$title" && exec wine "$stage/minigolf.exe") >/dev/null 2>&1 &
game=$!
python3 "$src/tests/windows/window_picture.py" --title Minigolf --png "$scratch/linux/minigolf_title/out/title.png" --wait "$generous" ||
  fail "minigolf.exe's window never showed the title page"
echo "the title page"

# Keys typed into the window: past the title page, and N to the sound question. Each is in the
# journal once the file has grown. The game is then killed, as TerminateProcess ends it, and its
# journal replays as far as it goes, on Windows as on Linux.
journal=$title/minigolf.journal
xdotool search --name '^Minigolf$' windowfocus --sync >/dev/null || fail "minigolf.exe's window took no keyboard focus"
for key in space n; do
  before=$(stat -c %s "$journal")
  xdotool key "$key"
  for _ in $(seq $((generous * 10))); do
    [ "$(stat -c %s "$journal")" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$(stat -c %s "$journal")" -gt "$before" ] || fail "the key $key reached no journal record"
done
restart_wine
# The game ends killed with the prefix's programs: its status says nothing.
{ wait "$game"; } 2>/dev/null || true
mkdir -p "$scratch/journal"
"$linux/tools/replay" minigolf --journal "$journal" "$scratch/journal/linux" --dir "$title" \
  >"$scratch/journal/linux.out" 2>&1 && echo 0 >"$scratch/journal/linux.status" || echo $? >"$scratch/journal/linux.status"
wine "$stage/replay.exe" minigolf --journal "$(winpath "$journal")" "$(winpath "$scratch/journal/windows")" \
  --dir "$(winpath "$title")" >"$scratch/journal/windows.out" 2>&1 &&
  echo 0 >"$scratch/journal/windows.status" || echo $? >"$scratch/journal/windows.status"
[ "$(cat "$scratch/journal/linux.status")" = 0 ] || fail "the killed game's journal: the Linux replay: $(cat "$scratch/journal/linux.out")"
[ "$(cat "$scratch/journal/windows.status")" = 0 ] || fail "the killed game's journal: replay.exe: $(cat "$scratch/journal/windows.out")"
diff -r "$scratch/journal/linux" "$scratch/journal/windows" >/dev/null ||
  fail "the killed game's journal replays otherwise on Windows: $(diff -rq "$scratch/journal/linux" "$scratch/journal/windows" | head -n5)"
echo "killed after two keys; its journal replays to its end, the same as on Linux"

echo "-- the installer"
installer=$(ls "$win"/cga-games-*-windows-x64-setup.exe)
wine "$installer" /S
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
programs=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")/Programs/cga-games
menu="$appdata/Microsoft/Windows/Start Menu/Programs"
for f in minigolf.exe busjump.exe replay.exe holecheck.exe SDL2.dll uninstall.exe holes/HOLE1.DAT; do
  [ -e "$programs/$f" ] || fail "the installer put no $f in $programs"
done
for entry in Minigolf Bus-Leaper "Minigolf - Resume the interrupted game" "Bus-Leaper - Resume the interrupted game"; do
  [ -e "$menu/$entry.lnk" ] || fail "the installer made no Start-menu entry \"$entry\""
done
cmp -s "$src/data/HOLE1.DAT" "$appdata/minigolf/HOLE1.DAT" || fail "the data folder did not get the hole files"
# The entry starts the game in its data folder: the game's journal appears there.
wine start "$(winpath "$menu/Minigolf.lnk")"
for _ in $(seq $((generous * 10))); do
  [ -e "$appdata/minigolf/minigolf.journal" ] && break
  sleep 0.1
done
[ -e "$appdata/minigolf/minigolf.journal" ] || fail "the Start-menu entry did not start minigolf in $appdata/minigolf"
restart_wine
printf 'A hall of fame\r\n' >"$appdata/minigolf/ZARIZ18.DAT"

# A newer install with changed hole files: it takes the place of the holes the player left as
# they were and leaves the ones the player edited. HOLE1 is edited and changed, HOLE2 changed
# only, HOLE3 deleted by the player, HOLE4 edited only; the rest are the same in both.
printf 'The player\047s hole\r\n' >"$appdata/minigolf/HOLE1.DAT"
printf 'The player\047s other hole\r\n' >"$appdata/minigolf/HOLE4.DAT"
rm "$appdata/minigolf/HOLE3.DAT"
newer=$scratch/newer
cp -r "$stage" "$newer"
for n in 1 2 3; do
  printf 'A newer hole %s\r\n' "$n" >"$newer/holes/HOLE$n.DAT"
done
# The script's own compression is for the release; this one is only installed once.
(cd "$newer" && makensis -V2 -NOCD "-XSetCompressor /FINAL zlib" "-DOUTFILE=$scratch/newer-setup.exe" \
  "$win/games/installer.nsi" >/dev/null) || fail "makensis could not build the newer installer"
wine "$scratch/newer-setup.exe" /S
holes_after() {
  # NAME EXPECTED-FILE WHY
  cmp -s "$appdata/minigolf/$1" "$2" || fail "after a newer install, $1 $3"
}
holes_after HOLE1.DAT <(printf 'The player\047s hole\r\n') "is not the player's edit"
holes_after HOLE2.DAT "$newer/holes/HOLE2.DAT" "is not the newer install's"
holes_after HOLE3.DAT "$newer/holes/HOLE3.DAT" "was not put back"
holes_after HOLE4.DAT <(printf 'The player\047s other hole\r\n') "is not the player's edit"
holes_after HOLE5.DAT "$src/data/HOLE5.DAT" "changed"
[ "$(cat "$appdata/minigolf/ZARIZ18.DAT")" = $'A hall of fame\r' ] || fail "the newer install changed the hall of fame"
echo "a newer install updated the unchanged holes and kept the edited ones"

wine "$programs/uninstall.exe" /S
# The uninstaller copies itself elsewhere and runs from there: wait for the programs to go.
for _ in $(seq $((generous * 10))); do
  [ -e "$programs/minigolf.exe" ] || break
  sleep 0.1
done
[ ! -e "$programs/minigolf.exe" ] || fail "the uninstaller left minigolf.exe"
[ ! -e "$menu/Minigolf.lnk" ] || fail "the uninstaller left the Start-menu entry"
[ "$(cat "$appdata/minigolf/ZARIZ18.DAT")" = $'A hall of fame\r' ] || fail "the uninstaller did not leave the hall of fame"
echo "installed, started from the menu, uninstalled; the hall of fame stays"
