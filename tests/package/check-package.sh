#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root and runs the
# packaged games through the packaged replay tool and launchers.
set -euo pipefail
build=${1:?usage: check-package.sh BUILD_DIR}
build=$(readlink -f "$build")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/*.deb | head -n 1)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends
root="$scratch/root"
dpkg -x "$deb" "$root"

for f in usr/bin/minigolf usr/bin/busjump usr/bin/replay usr/bin/holecheck usr/bin/play-minigolf \
         usr/bin/play-busjump usr/share/applications/minigolf.desktop \
         usr/share/applications/busjump.desktop usr/share/icons/hicolor/scalable/apps/minigolf.svg \
         usr/share/icons/hicolor/scalable/apps/busjump.svg usr/share/minigolf/holes/HOLE36.DAT; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f" >&2; exit 1; }
done

# minigolf: through the title and the prompts onto the first hole of the first course.
mkdir -p "$scratch/golf" "$scratch/out-golf"
cp "$root"/usr/share/minigolf/holes/HOLE*.DAT "$scratch/golf/"
printf '%s\n' 'key space' 'type N' 'key enter' 'type 1' 'key enter' 'type 1' 'key enter' \
  'type pat' 'key enter' > "$scratch/golf.txt"
"$root/usr/bin/replay" minigolf "$scratch/golf.txt" "$scratch/out-golf" --dir "$scratch/golf"
grep -q "PAT'S TURN" "$scratch/out-golf/screens.txt" || { echo "minigolf did not reach the first hole" >&2; exit 1; }
"$root/usr/bin/holecheck" --dir "$root/usr/share/minigolf/holes" >/dev/null

# busjump: through the title onto the instructions.
mkdir -p "$scratch/out-bus"
printf '%s\n' 'key space' 'wait 100' 'snap keys' > "$scratch/bus.txt"
"$root/usr/bin/replay" busjump "$scratch/bus.txt" "$scratch/out-bus"
grep -q "Keys for use are :" "$scratch/out-bus/screens.txt" || { echo "busjump did not show its instructions" >&2; exit 1; }

# The launcher fills a new player's data folder with the hole files and starts the game there.
home="$scratch/home"
mkdir -p "$home"
printf 'my own hole\r\n' > "$scratch/mine"
mkdir -p "$home/.local/share/minigolf" && cp "$scratch/mine" "$home/.local/share/minigolf/HOLE5.DAT"
HOME="$home" XDG_DATA_HOME= SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 3 "$root/usr/bin/play-minigolf" >/dev/null 2>&1 || true
[ -e "$home/.local/share/minigolf/HOLE1.DAT" ] || { echo "the launcher did not fill the data folder" >&2; exit 1; }
cmp -s "$scratch/mine" "$home/.local/share/minigolf/HOLE5.DAT" || { echo "the launcher overwrote a changed hole file" >&2; exit 1; }
echo "package check passed"
