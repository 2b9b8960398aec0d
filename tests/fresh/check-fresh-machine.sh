#!/usr/bin/env bash
# The README's commands as a newcomer meets them: each on its own bare Debian, a minimal root
# made by debootstrap from this machine's Debian archive with nothing added, holding a clone of
# this tree (with its changes not yet committed), used as root with no sudo, no terminal and no
# debconf setting of ours. On a fresh copy of that root each:
#   ./play web --build-only                 the site is built and its folder printed
#   packaging/build-deb.sh build-release    the packages are built, then installed with apt
#   ./play minigolf                         the game opens its window on a virtual display and
#                                           says nothing but its own lines
# A step that lacks an install fails here instead of on a newcomer's machine.
#
#   tests/fresh/check-fresh-machine.sh CACHE_DIR
#
# CACHE_DIR keeps the Debian root (made again after a week) and apt's downloaded packages, which
# every step shares; each step writes only to a layer of its own over them, removed when it
# passes. Where the machine cannot make the root (not root, no debootstrap, no Debian archive,
# no mount namespaces) it says so in one line and passes.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
cache=${1:?usage: check-fresh-machine.sh CACHE_DIR}
step_limit=${FRESH_STEP_LIMIT:-2400}   # seconds a step may take, at most
home=/root/cga-games                   # the clone, where a newcomer would have it

skip() {
  echo "fresh-machine check skipped: $*"
  exit 0
}
fail() {
  echo "fresh-machine check: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "it needs root, to make a Debian root and change into it"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (apt-get install debootstrap)"
for tool in Xvfb xwininfo git; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# The machine's own Debian archive for its release, and its other Debian sources (updates,
# security) for the root's package lists.
targets=$(apt-get indextargets --format '$(ORIGIN)|$(REPO_URI)|$(RELEASE)|$(COMPONENT)' 'Created-By: Packages' |
  sort -u | grep '^Debian|' || true)
mirror=$(echo "$targets" | awk -F'|' -v suite="$suite" '$3 == suite { print $2; exit }')
[ -n "$suite" ] && [ -n "$mirror" ] || skip "this machine's apt sources have no Debian archive for its release"
unshare --mount --pid --fork true 2>/dev/null || skip "mount and process namespaces are not available here"

mkdir -p "$cache/debs/partial"
cache=$(cd "$cache" && pwd)
base=$cache/root
if [ ! -e "$base/.made" ] || [ -n "$(find "$base/.made" -mtime +7)" ]; then
  echo "== fresh machine: a minimal Debian $suite root from $mirror"
  rm -rf "$base"
  debootstrap --variant=minbase "$suite" "$base" "$mirror" > "$cache/debootstrap.log" 2>&1 ||
    fail "debootstrap failed: see $cache/debootstrap.log"
  echo "$targets" | awk -F'|' '{ print "deb " $2 " " $3 " " $4 }' > "$base/etc/apt/sources.list"
  rm -f "$base"/var/cache/apt/archives/*.deb
  touch "$base/.made"
fi

# The clone, in a layer of its own between the root and each step's layer.
tree=$cache/tree
rm -rf "$tree"
mkdir -p "$tree/root" "$tree/etc"
git clone -q --no-local "$src" "$tree$home"
git -C "$src" ls-files -z | (cd "$src" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$tree$home" -xf -
cp /etc/resolv.conf "$tree/etc/resolv.conf"
# dpkg without its syncs to the disk and without documentation, manual pages and translations,
# as Debian's container images have it: the same packages are installed, in much less time, and
# a root thrown away after its step needs no crash safety.
mkdir -p "$tree/etc/dpkg/dpkg.cfg.d"
printf '%s\n' force-unsafe-io path-exclude=/usr/share/doc/* path-exclude=/usr/share/man/* \
  path-exclude=/usr/share/info/* path-exclude=/usr/share/locale/* > "$tree/etc/dpkg/dpkg.cfg.d/fresh-check"

# The virtual display the game's window opens on.
display_file=$cache/display
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3> "$display_file" 2> "$cache/xvfb.log" &
xvfb=$!
declare -A step_pid step_start
cleanup() {
  local pid
  # A step's unshare passes its end on to every process of the step.
  for pid in "${step_pid[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$tree"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$cache/xvfb.log")"
  sleep 0.1
done
display=:$(cat "$display_file")

# start_step NAME COMMAND: runs COMMAND in the clone on a fresh root, in the background, with its
# output in $cache/NAME.log; the step's layer is $cache/steps/NAME/up.
# Each step has apt's package folder of its own, so that steps can run side by side (apt locks
# the folder), filled with links to the packages downloaded before.
start_step() {
  local name=$1 command=$2 layer=$cache/steps/$1
  rm -rf "$layer"
  mkdir -p "$layer/up" "$layer/work" "$layer/root" "$layer/debs/partial"
  find "$cache/debs" -maxdepth 1 -name '*.deb' -exec ln -t "$layer/debs" {} +
  # Every process of the step is in a process namespace of its own, ended with it.
  unshare --mount --propagation private --pid --fork --kill-child \
    bash -c '
      set -e
      root=$1
      mount -t overlay overlay -o "lowerdir=$2:$3,upperdir=$4,workdir=$5" "$root"
      mount --rbind /dev "$root/dev"
      mount -t proc proc "$root/proc"
      mount --bind "$6" "$root/var/cache/apt/archives"
      mkdir -p "$root/tmp/.X11-unix"
      mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
      exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 DISPLAY="$7" /bin/bash -c "cd $8 && $9"
    ' step "$layer/root" "$tree" "$base" "$layer/up" "$layer/work" "$layer/debs" "$display" "$home" "$command" \
    < /dev/null > "$cache/$name.log" 2>&1 &
  step_pid[$name]=$!
  step_start[$name]=$SECONDS
}

# wait_step NAME: waits for the step to end (at most the step limit); fails if it did not pass.
wait_step() {
  local name=$1 status=0
  timeout "$step_limit" tail --pid="${step_pid[$name]}" -f /dev/null || true
  kill -0 "${step_pid[$name]}" 2>/dev/null && fail "$name took more than $step_limit s: see $cache/$name.log"
  wait "${step_pid[$name]}" || status=$?
  unset "step_pid[$name]"
  [ "$status" -eq 0 ] || fail "$name failed with status $status; its last lines ($cache/$name.log):
$(tail -n 15 "$cache/$name.log")"
}

# passed NAME: keeps the packages the step downloaded for the steps after it and removes its layer.
passed() {
  find "$cache/steps/$1/debs" -maxdepth 1 -name '*.deb' -exec ln -f -t "$cache/debs" {} +
  rm -rf "$cache/steps/$1"
  echo "fresh machine: $1 passed in $((SECONDS - step_start[$1])) s"
}

echo "== fresh machine: ./play web --build-only; packaging/build-deb.sh build-release and apt install"
start_step web "./play web --build-only"
start_step deb "packaging/build-deb.sh build-release && \
  apt install ./build-release/cga-games_1.0_amd64.deb ./build-release/cga-games-tools_1.0_amd64.deb && \
  /usr/games/minigolf --version && replay --version"

wait_step web
site=$cache/steps/web/up$home/build-web/site
last=$(tail -n1 "$cache/web.log")
[ "$last" = "$home/build-web/site" ] || fail "./play web printed no site folder last, but: $last"
for f in index.html minigolf.html minigolf.wasm minigolf.wasm.br minigolf.js.gz busjump.html busjump.wasm \
         service-worker.js minigolf.webmanifest icons/minigolf-256.png holes/HOLE36.DAT holes/course.bundle; do
  [ -s "$site/$f" ] || fail "./play web --build-only left no $f in the site"
done
passed web

wait_step deb
grep -q '^minigolf (cga-games) ' "$cache/deb.log" || fail "the installed minigolf does not say its version"
passed deb

echo "== fresh machine: ./play minigolf"
start_step play "./play minigolf"
until grep -q '"Minigolf"' <<< "$(xwininfo -display "$display" -root -tree 2>/dev/null)"; do
  kill -0 "${step_pid[play]}" 2>/dev/null || { wait_step play; fail "./play minigolf ended without a window"; }
  [ $((SECONDS - step_start[play])) -lt "$step_limit" ] || fail "./play minigolf opened no window in $step_limit s"
  sleep 1
done
kill -KILL "${step_pid[play]}"
wait "${step_pid[play]}" 2>/dev/null || true
unset "step_pid[play]"
# What the game said, after the build: only its own lines (sound being off, on this machine).
said=$(sed -n '/Built target minigolf/,$p' "$cache/play.log" | tail -n +2)
others=$(echo "$said" | grep -v '^Sound is off: ' | grep -v '^$' || true)
[ -z "$others" ] || fail "the game printed lines not its own:
$others"
passed play
