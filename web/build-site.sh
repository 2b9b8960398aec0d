#!/usr/bin/env bash
# Builds the static site of both games' pages into build-web/site/ and serves it on 127.0.0.1
# (port 8000, or PORT). With --build-only it prints the site's folder and exits.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
case "${1:-}" in
  --build-only) build_only=true ;;
  "") ;;
  *) echo "usage: ./play web [--build-only]" >&2; exit 2 ;;
esac

source scripts/packages.sh
# g++ builds the font converter, which runs on this machine during the build: emscripten brings
# only its own compilers for the browser. brotli and gzip write the compressed copies of the
# site's files, rsvg-convert its icons.
install_packages cmake make g++ emscripten console-setup-linux python3 brotli gzip librsvg2-bin

# Debian's emcc runs its helper scripts with the system's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
site=$(pwd)/build-web/site
if $build_only; then
  echo "$site"
  exit 0
fi
port=${PORT:-8000}
# Sends each file's brotli or gzip copy, with its Content-Encoding, to a browser that takes it.
exec python3 web/serve.py "$site" "$port"
