#!/usr/bin/env bash
# Builds the Debian packages of the checked-out commit twice, in BUILD_DIR/deb (a release build
# of its own, so a test build in BUILD_DIR stays as it is) and from the source tarball in a
# scratch folder, and checks that both builds are byte-identical; checks them with lintian, the desktop
# entries with desktop-file-validate, the AppStream metainfo with appstreamcli and every manual
# page for groff warnings; unpacks them into a scratch root and runs the packaged programs'
# --help and --version, both games through the packaged replay tool, and the launchers.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: check-package.sh BUILD_DIR}
mkdir -p "$build"
build=$(readlink -f "$build")/deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

rm -f "$build"/*.deb "$build"/*.tar.gz
"$src/packaging/build-deb.sh" "$build" >/dev/null
# The second build is of the source tarball, which has no history: it must find the commit's time
# and give the same packages. A tree with changes not yet committed is built twice as it is.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1 && [ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  cmake --build "$build" --target source-tarball >/dev/null
  tar -xzf "$build"/cga-games-*.tar.gz -C "$scratch"
  "$scratch"/cga-games-*/packaging/build-deb.sh "$scratch/again" >/dev/null
else
  echo "check-package: uncommitted changes, so the second build is of the tree, not the source tarball"
  "$src/packaging/build-deb.sh" "$scratch/again" >/dev/null
fi
games_deb=$(ls "$build"/cga-games_*.deb)
tools_deb=$(ls "$build"/cga-games-tools_*.deb)
for deb in "$games_deb" "$tools_deb"; do
  echo "package: $(basename "$deb"): $(dpkg-deb --field "$deb" Depends)"
  cmp -s "$deb" "$scratch/again/$(basename "$deb")" || fail "two builds of one commit differ: $(basename "$deb")"
done

# lintian: the placeholder maintainer address is the one tag accepted.
lintian --pedantic --display-info "$games_deb" "$tools_deb" > "$scratch/lintian.txt" 2>&1 || true
if grep -E '^[EW]: ' "$scratch/lintian.txt" | grep -v ': bogus-mail-host Maintainer ' >&2; then
  fail "lintian reports the tags above"
fi

root="$scratch/root"
dpkg -x "$games_deb" "$root"
dpkg -x "$tools_deb" "$root"
for f in usr/games/minigolf usr/games/busjump usr/games/play-minigolf usr/games/play-busjump \
         usr/bin/replay usr/bin/holecheck usr/share/minigolf/holes/HOLE36.DAT \
         usr/share/doc/cga-games/copyright usr/share/doc/cga-games-tools/copyright; do
  [ -e "$root/$f" ] || fail "missing from the packages: $f"
done
for game in minigolf busjump; do
  id=org.cgagames.$game
  for f in applications/$id.desktop metainfo/$id.metainfo.xml icons/hicolor/scalable/apps/$id.svg \
           man/man6/$game.6.gz man/man6/play-$game.6.gz; do
    [ -e "$root/usr/share/$f" ] || fail "missing from the packages: usr/share/$f"
  done
  for size in 48 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [ "$(file -b "$png" | cut -d, -f2)" = " $size x $size" ] || fail "$png is not a $size-pixel PNG"
  done
done

desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --pedantic --no-net "$root"/usr/share/metainfo/*.xml)"
for page in "$root"/usr/share/man/man*/*.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# --help and --version of every program; a game given anything else refuses to start.
version=$(dpkg-deb --field "$games_deb" Version)
for program in games/minigolf games/busjump games/play-minigolf games/play-busjump bin/replay bin/holecheck; do
  name=$(basename "$program")
  "$root/usr/$program" --help > "$scratch/out" 2> "$scratch/err" || fail "$name --help: exit status $?"
  grep -q '^usage: ' "$scratch/out" && [ ! -s "$scratch/err" ] || fail "$name --help printed no usage on standard output"
  "$root/usr/$program" --version > "$scratch/out" || fail "$name --version: exit status $?"
  grep -qx ".* (cga-games) $version" "$scratch/out" || fail "$name --version: $(cat "$scratch/out")"
done
for program in games/minigolf games/busjump games/play-minigolf games/play-busjump; do
  status=0
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 10 "$root/usr/$program" --bogus > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" -eq 2 ] && [ ! -s "$scratch/out" ] && grep -q '^usage: ' "$scratch/err" ||
    fail "$(basename "$program") --bogus: exit status $status, not the usage on standard error and 2"
done

# minigolf: through the title and the prompts onto the first hole of the first course.
mkdir -p "$scratch/golf" "$scratch/out-golf"
cp "$root"/usr/share/minigolf/holes/HOLE*.DAT "$scratch/golf/"
printf '%s\n' 'key space' 'type N' 'key enter' 'type 1' 'key enter' 'type 1' 'key enter' \
  'type pat' 'key enter' > "$scratch/golf.txt"
"$root/usr/bin/replay" minigolf "$scratch/golf.txt" "$scratch/out-golf" --dir "$scratch/golf"
grep -q "PAT'S TURN" "$scratch/out-golf/screens.txt" || fail "minigolf did not reach the first hole"
"$root/usr/bin/holecheck" --dir "$root/usr/share/minigolf/holes" >/dev/null

# busjump: through the title onto the instructions.
mkdir -p "$scratch/out-bus"
printf '%s\n' 'key space' 'wait 100' 'snap keys' > "$scratch/bus.txt"
"$root/usr/bin/replay" busjump "$scratch/bus.txt" "$scratch/out-bus"
grep -q "Keys for use are :" "$scratch/out-bus/screens.txt" || fail "busjump did not show its instructions"

# The launcher fills a new player's data folder with the hole files and starts the game there;
# a relative XDG_DATA_HOME is ignored.
home="$scratch/home"
mkdir -p "$home/.local/share/minigolf" "$scratch/cwd"
printf 'my own hole\r\n' > "$scratch/mine"
cp "$scratch/mine" "$home/.local/share/minigolf/HOLE5.DAT"
(cd "$scratch/cwd" && HOME="$home" XDG_DATA_HOME=relative SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 3 "$root/usr/games/play-minigolf" >/dev/null 2>&1) || true
[ -e "$home/.local/share/minigolf/HOLE1.DAT" ] || fail "the launcher did not fill the data folder"
cmp -s "$scratch/mine" "$home/.local/share/minigolf/HOLE5.DAT" || fail "the launcher overwrote a changed hole file"
[ ! -e "$scratch/cwd/relative" ] || fail "the launcher took the relative XDG_DATA_HOME"
# An absolute XDG_DATA_HOME is taken.
(HOME="$home" XDG_DATA_HOME="$scratch/xdg" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 3 "$root/usr/games/play-minigolf" >/dev/null 2>&1) || true
[ -e "$scratch/xdg/minigolf/HOLE1.DAT" ] || fail "the launcher did not use the absolute XDG_DATA_HOME"
# Without HOME (and no XDG_DATA_HOME) there is no data folder: a message, and no game.
for launcher in play-minigolf play-busjump; do
  status=0
  (cd "$scratch/cwd" && env -u HOME -u XDG_DATA_HOME "$root/usr/games/$launcher" > "$scratch/out" 2> "$scratch/err") || status=$?
  [ "$status" -eq 1 ] && grep -q "HOME is not set" "$scratch/err" ||
    fail "$launcher without HOME: exit status $status, $(cat "$scratch/err")"
done

# A relative HOME, or a data folder that is a link to nothing: one line naming it, and no game.
for launcher in play-minigolf play-busjump; do
  status=0
  (cd "$scratch/cwd" && env -u XDG_DATA_HOME HOME=relative "$root/usr/games/$launcher" > "$scratch/out" 2> "$scratch/err") ||
    status=$?
  [ "$status" -eq 1 ] && grep -q "not an absolute path" "$scratch/err" && [ ! -e "$scratch/cwd/relative" ] ||
    fail "$launcher with a relative HOME: exit status $status, $(cat "$scratch/err")"
  game=${launcher#play-}
  mkdir -p "$scratch/dangling"
  ln -sfn "$scratch/nowhere" "$scratch/dangling/$game"
  status=0
  (XDG_DATA_HOME="$scratch/dangling" "$root/usr/games/$launcher" > "$scratch/out" 2> "$scratch/err") || status=$?
  [ "$status" -eq 1 ] && grep -q "is a link to $scratch/nowhere, which is missing" "$scratch/err" ||
    fail "$launcher with a dangling data folder: exit status $status, $(cat "$scratch/err")"
done

# The source release holds exactly the files git tracks.
cmake --build "$build" --target source-tarball >/dev/null
tarball=$build/cga-games-$version.tar.gz
tar -tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/||' | sort > "$scratch/tar-files"
git -C "$src" ls-files | sort > "$scratch/git-files"
diff -u "$scratch/git-files" "$scratch/tar-files" >&2 || fail "the source tarball differs from the tracked files"
# CPack's source package: the same files, and whatever new files git does not ignore.
(cd "$build" && cpack --config CPackSourceConfig.cmake >/dev/null)
tar -tzf "$build/cga-games-$version-Source.tar.gz" | grep -v '/$' | sed 's|^[^/]*/||' | sort > "$scratch/cpack-files"
(git -C "$src" ls-files; git -C "$src" ls-files --others --exclude-standard) | sort > "$scratch/git-files"
diff -u "$scratch/git-files" "$scratch/cpack-files" >&2 || fail "CPack's source package differs from git's files"
echo "package check passed"
