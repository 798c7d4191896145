#!/usr/bin/env bash
# Prepares this Debian machine to build and test TALVINO for Windows:
#  - installs the mingw-w64 compilers (posix threads), wine, the host Qt
#    whose moc/rcc/uic a cross-built Qt reuses, and for the folder handed
#    out Qt's German translation and makensis (only what is missing);
#  - cross-builds TagLib (scripts/windows-taglib.sh) from Debian's source;
#  - builds the "core" stage of Qt for mingw (Qt Core + Test, from Debian's
#    own qt6-base source; scripts/windows-qt.sh describes the stages and the
#    cache folder), unless the cache already holds it or the full Qt.
# Needs no change to /etc/apt: the source package is fetched through a
# private sources list that mirrors the machine's own Debian entries.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/lib.sh
. "$repo/scripts/lib.sh"
# shellcheck source=scripts/packages.sh
. "$repo/scripts/packages.sh"
# shellcheck source=scripts/windows-qt.sh
. "$repo/scripts/windows-qt.sh"
# shellcheck source=scripts/windows-taglib.sh
. "$repo/scripts/windows-taglib.sh"

install_missing \
  cmake ninja-build perl dpkg-dev xz-utils \
  qt6-base-dev qt6-base-dev-tools \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
  wine wine64 \
  nsis qt6-translations-l10n shared-mime-info \
  libtag1-dev libutfcpp-dev

build_taglib_mingw "$repo"
build_qt_stage core "$repo"
