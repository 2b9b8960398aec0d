#!/usr/bin/env bash
# Builds SDL2 for 64-bit Windows from Debian's own source package, into SDL_DIR/prefix (SDL2.dll,
# its import library, headers and CMake files). The source comes through a private apt
# configuration inside SDL_DIR: deb-src lines made from the machine's configured sources, its own
# package lists and cache, so the system's apt settings and lists stay as they are. Does nothing
# when SDL_DIR/prefix already holds a finished build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sdl=${1:?usage: build-sdl2.sh SDL_DIR}
mkdir -p "$sdl"
sdl=$(cd "$sdl" && pwd)
prefix=$sdl/prefix
[ -e "$prefix/.complete" ] && exit 0

apt=$sdl/apt
rm -rf "$apt" "$sdl/source" "$sdl/build" "$prefix"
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
apt-get "${apt_options[@]}" -qq update
(cd "$sdl/source" && apt-get "${apt_options[@]}" -qq source libsdl2 >/dev/null)
src=$(find "$sdl/source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n1)
[ -n "$src" ] || { echo "build-sdl2.sh: apt-get source libsdl2 gave no source folder" >&2; exit 1; }

# Only what the games use: video with Direct3D, sound, events and timers. Leaving out joysticks,
# haptics, sensors and the OpenGL and Vulkan back ends halves the build. Ninja: the configuration
# compiles some 180 test programs one after another, each a small build of its own, and Ninja
# starts each in little more than half the time make takes.
cmake -G Ninja -S "$src" -B "$sdl/build" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=ON >/dev/null
cmake --build "$sdl/build" -j "${JOBS:-$(nproc)}" >/dev/null
cmake --install "$sdl/build" >/dev/null
touch "$prefix/.complete"
