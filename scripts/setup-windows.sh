#!/usr/bin/env bash
# Prepares this Debian machine to build and test TALVINO for Windows:
#  - installs the mingw-w64 compilers (posix threads), wine, the host Qt
#    whose moc/rcc/uic a cross-built Qt reuses, and for the folder handed
#    out Qt's German translation and makensis (only what is missing);
#  - builds the "core" stage of Qt for mingw (Qt Core + Test, from Debian's
#    own qt6-base source; scripts/windows-qt.sh describes the stages and the
#    cache folder), unless the cache already holds it or the full Qt.
# Needs no change to /etc/apt: the source package is fetched through a
# private sources list that mirrors the machine's own Debian entries.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}
prefix=$cache/qt6-mingw
build=$cache/qt6-build
stamp=$prefix/.talvino-stamp
jobs=${TALVINO_JOBS:-$(nproc)}

log() { printf '[setup-windows] %s\n' "$*"; }

# --- packages -------------------------------------------------------------
packages=(
  cmake ninja-build perl dpkg-dev xz-utils
  qt6-base-dev qt6-base-dev-tools
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64
  nsis qt6-translations-l10n shared-mime-info
)
# shellcheck source=scripts/packages.sh
. "$repo/scripts/packages.sh"
install_missing "${packages[@]}"

# --- Qt for mingw, "core" stage ---------------------------------------------
# shellcheck source=scripts/windows-qt.sh
. "$repo/scripts/windows-qt.sh"
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if qt_stage_ready "$prefix" "$qt_version" core full; then
  log "Qt $qt_version for mingw ($(cut -d' ' -f1 "$prefix/.talvino-stamp") stage) is ready in $prefix"
  exit 0
fi

mkdir -p "$cache"
# Folders of earlier layouts: one prefix per stage.
rm -rf "$cache/qt6-mingw-core" "$cache/qt6-mingw-full" "$cache/build-core"
started=$(date +%s)
log "configuring Qt in $build (log: $cache/configure-qt.log)"
configure_qt_tree "$cache" "$qt_version" "$repo"
configured=$(date +%s)
log "configured in $((configured - started)) s; building Qt Core + Test (log: $cache/build-qt.log)"
nice -n "${TALVINO_NICE:-10}" cmake --build "$build" --parallel "$jobs" --target Core Test EntryPointImplementation \
  >> "$cache/build-qt.log" 2>&1 || { tail -40 "$cache/build-qt.log"; exit 1; }
rm -rf "$prefix"
install_qt_folders "$build" "$prefix" . src src/corelib src/testlib src/entrypoint \
  src/3rdparty src/3rdparty/zlib src/3rdparty/pcre2 > "$cache/install-qt.log" 2>&1 \
  || { tail -40 "$cache/install-qt.log"; exit 1; }
finished=$(date +%s)
echo "core $qt_version" > "$stamp"
printf '%s qt6-mingw core %s: configure %d s, build + install %d s\n' "$(date -u +%FT%TZ)" "$qt_version" \
  $((configured - started)) $((finished - configured)) >> "$cache/timings.log"
log "Qt Core + Test for mingw built in $((finished - started)) s ($(du -sh "$prefix" | cut -f1)) into $prefix"
