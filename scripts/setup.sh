#!/usr/bin/env bash
# Installs the Debian packages that building, testing, packaging and running
# TALVINO need.
# Only what is missing is installed; runs apt-get as root (directly or via sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config libicu-dev
  qt6-base-dev qt6-translations-l10n
  libtag1-dev
  fonts-dejavu-core
  xvfb xauth xdotool xclip
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  libfuse3-dev fuse3
  desktop-file-utils appstream dpkg-dev lintian devscripts file man-db
  pbuilder debootstrap debian-archive-keyring git
  ccache clang-format
)

# shellcheck source=scripts/packages.sh
. "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
install_missing "${packages[@]}"
