#!/usr/bin/env bash
# Fetches the source of SDL2 from Debian's own source package into SDL_DIR/source and prints the
# folder it unpacked (the Windows build compiles it, beside the programs; see sdl2.cmake). The
# source comes through a private apt configuration inside SDL_DIR: deb-src lines made from the
# machine's configured sources, its own package lists and cache, so the system's apt settings and
# lists stay as they are. Does nothing but print the folder when it is there already.
set -euo pipefail
sdl=${1:?usage: fetch-sdl2.sh SDL_DIR}
mkdir -p "$sdl"
sdl=$(cd "$sdl" && pwd)
unpacked() { find "$sdl/source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n1; }
if [ -e "$sdl/source/.complete" ]; then
  unpacked
  exit 0
fi

apt=$sdl/apt
rm -rf "$apt" "$sdl/source"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$sdl/source"

# The machine's sources, as apt itself finds them: one-line lists and deb822 files alike.
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
: >"$apt/sources.list"
for f in "$list" "$parts"*.list; do
  [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt/sources.list"
done
for f in "$parts"*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)"
  -o Debug::NoLocking=true)
apt-get "${apt_options[@]}" -qq update >/dev/null
(cd "$sdl/source" && apt-get "${apt_options[@]}" -qq source libsdl2 >/dev/null)
src=$(unpacked)
[ -n "$src" ] || { echo "fetch-sdl2.sh: apt-get source libsdl2 gave no source folder" >&2; exit 1; }
touch "$sdl/source/.complete"
echo "$src"
