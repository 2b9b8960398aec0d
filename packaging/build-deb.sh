#!/usr/bin/env bash
# Builds the Debian package of the checked-out commit into BUILD_DIR: a release build without
# the tests, with Debian's hardening flags and stripped programs. Every time stamp comes from
# the last commit (SOURCE_DATE_EPOCH) and no build path reaches the programs, so two builds of
# one commit give byte-identical packages. Prints the package's path.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: build-deb.sh BUILD_DIR}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cd "$src"

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads no CPPFLAGS, so the preprocessor's share (_FORTIFY_SOURCE) goes with CXXFLAGS.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags+=" -ffile-prefix-map=$src=. -ffile-prefix-map=$build=."
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DREQUIRE_PACKAGE_TOOLS=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
