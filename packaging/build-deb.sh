#!/usr/bin/env bash
# Builds the Debian packages of the checked-out commit, or of the unpacked source tarball, into
# BUILD_DIR: a release build without the tests, with Debian's hardening flags and stripped
# programs. Every time stamp comes from the last commit (SOURCE_DATE_EPOCH) and no build path
# reaches the programs, so two builds of one commit give byte-identical packages, from a clone
# or from the tarball. Installs what it needs that is missing. Prints the packages' paths.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: build-deb.sh BUILD_DIR}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cd "$src"

source scripts/packages.sh
# file: CPack's Debian generator reads the programs' types with it to find their libraries.
needs=(build-essential cmake libsdl2-dev console-setup-linux dpkg-dev go-md2man librsvg2-bin file)
[ -e .git ] && needs+=(git)
install_packages "${needs[@]}"

# The commit's time: from git in a clone, from the file git archive fills in in the tarball, and
# otherwise (a copied tree) the time of its newest file.
stamp=$(head -n1 packaging/source-date 2>/dev/null || true)
if [ -e .git ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
elif [[ $stamp =~ ^[0-9]+$ ]]; then
  SOURCE_DATE_EPOCH=$stamp
else
  SOURCE_DATE_EPOCH=$(find . -path ./.git -prune -o -path './build*' -prune -o -type f -printf '%T@\n' |
    sort -n | tail -n1 | cut -d. -f1)
fi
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
