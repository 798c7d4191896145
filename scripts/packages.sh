# Sourced by the setup scripts.
# install_missing PACKAGE...: installs those of the Debian packages that are
# not installed yet, as root (directly or through sudo). Another apt or dpkg
# run holding the lock is waited for, up to ten minutes, instead of failing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  local wait=(-o DPkg::Lock::Timeout=600)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get "${wait[@]}" update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${wait[@]}" install -y --no-install-recommends "${missing[@]}"
}
