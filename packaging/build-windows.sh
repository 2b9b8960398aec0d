#!/usr/bin/env bash
# Cross-builds the games for 64-bit Windows into BUILD_DIR: SDL2 from Debian's source package
# (once, kept in BUILD_DIR/sdl2, compiled while the programs' own files compile), minigolf.exe,
# busjump.exe, replay.exe and holecheck.exe with their runtimes linked in and SDL2.dll beside
# them, and from those a zip and an installer. Installs what it needs that is missing. Prints the
# zip's and the installer's paths. With --with-tests it also builds the Windows tests that
# tests/windows/check-windows.sh runs.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: build-windows.sh BUILD_DIR [--with-tests]}
tests=OFF
[ "${2:-}" = --with-tests ] && tests=ON
mkdir -p "$build"
build=$(cd "$build" && pwd)
cd "$src"

source scripts/packages.sh
# dpkg-dev unpacks SDL2's source package; console-setup-linux holds the font compiled in;
# librsvg2-bin and icoutils make the games' icons.
install_packages g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev console-setup-linux librsvg2-bin icoutils \
  nsis zip
# The Windows tests build GoogleTest from the source Debian's libgtest-dev ships.
[ "$tests" = OFF ] || install_packages libgtest-dev
jobs=${JOBS:-$(nproc)}

sdl2_source=$(packaging/windows/fetch-sdl2.sh "$build/sdl2")

# A folder configured before for another generator, or in another place, starts afresh.
for folder in "$build/games" "$build/sdl2/build"; do
  { grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$folder/CMakeCache.txt" &&
    grep -qxF "CMAKE_CACHEFILE_DIR:INTERNAL=$folder" "$folder/CMakeCache.txt"; } 2>/dev/null || rm -rf "$folder"
done
cmake -G Ninja -S "$src" -B "$build/games" -DCMAKE_TOOLCHAIN_FILE="$src/packaging/windows/mingw-w64-x86_64.cmake" \
  -DSDL2_SOURCE="$sdl2_source" -DSDL2_FOLDER="$build/sdl2" -DSDL2_JOBS="$jobs" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWINDOWS_TESTS=$tests -DWERROR=ON \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$src=. -ffile-prefix-map=$build=." >/dev/null
# Ninja prints what the compilers say with its own progress: all of it is kept, and shown when
# the build fails.
cmake --build "$build/games" -j "$jobs" >"$build/games.log" 2>&1 || { tail -n 60 "$build/games.log" >&2; exit 1; }
stage=$build/stage
rm -rf "$stage"
cmake --install "$build/games" --prefix "$stage" --strip >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/games/CMakeCache.txt")
name=cga-games-$version-windows-x64

# Every file of the zip has the last commit's time, and the files go in in one order, so that one
# commit gives one zip.
if [ -e .git ]; then
  stamp=$(git log -1 --format=%ct)
else
  stamp=$(head -n1 packaging/source-date 2>/dev/null || date +%s)
  [[ $stamp =~ ^[0-9]+$ ]] || stamp=$(date +%s)
fi
# In the zip the hole files lie beside the programs: a game started from the unpacked folder
# plays there, and keeps its hall of fame there.
zipdir=$build/zip/$name
rm -rf "$build/zip"
mkdir -p "$zipdir"
cp "$stage"/*.exe "$stage"/*.dll "$stage"/*.txt "$stage"/holes/HOLE*.DAT "$zipdir/"
find "$build/zip" -exec touch -h -d "@$stamp" {} +
rm -f "$build/$name.zip"
(cd "$build/zip" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -q -9 "$build/$name.zip" -@)

installer=$build/cga-games-$version-windows-x64-setup.exe
(cd "$stage" && makensis -V2 -NOCD "-DOUTFILE=$installer" "$build/games/installer.nsi" >/dev/null)

echo "$build/$name.zip"
echo "$installer"
