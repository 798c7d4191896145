#!/usr/bin/env bash
# Installs the Debian packages that building, testing, packaging and running
# TALVINO need.
# Only what is missing is installed; runs apt-get as root (directly or via sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config libicu-dev
  qt6-base-dev qt6-translations-l10n
  fonts-dejavu-core
  xvfb xauth xdotool
  libfuse3-dev fuse3
  desktop-file-utils appstream dpkg-dev lintian file man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
