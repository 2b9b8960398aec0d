# Sourced by ./play, ./run-tests, ./bench and the packaging scripts: installs the Debian packages
# that are missing. install_packages NAME...: as root directly, otherwise through sudo; where
# neither can install them it prints the one line that does, to be run as root, and stops the
# calling script.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # A bare system has no package lists yet, and a package such as console-setup would otherwise
  # ask for a keyboard layout and wait for an answer no one gives.
  local install="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sh -c "$install"
    return
  fi
  if command -v sudo >/dev/null && sudo sh -c "$install"; then
    return 0
  fi
  echo "Please install the missing packages first, as root:" >&2
  echo "  su -c '$install'" >&2
  exit 1
}
