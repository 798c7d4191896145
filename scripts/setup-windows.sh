#!/usr/bin/env bash
# Prepares this Debian machine to build and test TALVINO for Windows:
#  - installs the mingw-w64 compilers (posix threads), wine, the host Qt
#    whose moc/rcc/uic a cross-built Qt reuses, and for the folder handed
#    out Qt's German translation and makensis (only what is missing);
#  - builds Qt Core + Test for mingw from Debian's own qt6-base source into a
#    cache folder, unless that cache already holds a finished build.
#
# Cache: ${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}
#   qt6-base-src/      unpacked Debian source (shared with build-windows-window.sh)
#   build-core/        Qt's build tree (removed after a good install)
#   qt6-mingw-core/    install prefix, complete when .talvino-stamp is in it
#   apt/               private apt state for the deb-src download
# Needs no change to /etc/apt: the source package is fetched through a
# private sources list that mirrors the machine's own Debian entries.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}
prefix=$cache/qt6-mingw-core
stamp=$prefix/.talvino-stamp
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=${TALVINO_JOBS:-2}

log() { printf '[setup-windows] %s\n' "$*"; }

# --- packages -------------------------------------------------------------
packages=(
  cmake ninja-build perl dpkg-dev xz-utils
  qt6-base-dev qt6-base-dev-tools
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64
  nsis qt6-translations-l10n
)
# shellcheck source=scripts/packages.sh
. "$repo/scripts/packages.sh"
install_missing "${packages[@]}"

# --- Qt Core + Test for mingw ----------------------------------------------
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$qt_version" ]; then
  log "Qt $qt_version for mingw is ready in $prefix"
  exit 0
fi

mkdir -p "$cache"
# shellcheck source=scripts/windows-qt-source.sh
. "$repo/scripts/windows-qt-source.sh"
fetch_qt_source "$cache" "$qt_version"   # sets qt_src

build=$cache/build-core
rm -rf "$build" "$prefix"
# ccache keeps the compiled objects, so a rebuild (a new cache folder, the
# window's larger Qt) compiles only what changed.
ccache_args=()
if command -v ccache > /dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
  ccache_args=(-DQT_USE_CCACHE=ON)
fi
started=$(date +%s)
log "configuring Qt Core + Test in $build"
cmake -S "$qt_src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTALVINO_QT_MINGW_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=ON "${ccache_args[@]}" \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_opengl=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF \
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_testlib=ON \
  > "$cache/configure-core.log" 2>&1 || { tail -40 "$cache/configure-core.log"; exit 1; }
configured=$(date +%s)
log "configured in $((configured - started)) s; building (log: $cache/build-core.log)"
nice -n "${TALVINO_NICE:-10}" cmake --build "$build" --parallel "$jobs" > "$cache/build-core.log" 2>&1 \
  || { tail -40 "$cache/build-core.log"; exit 1; }
cmake --install "$build" > "$cache/install-core.log" 2>&1 \
  || { tail -40 "$cache/install-core.log"; exit 1; }
finished=$(date +%s)
echo "$qt_version" > "$stamp"
printf '%s qt6-mingw-core %s: configure %d s, build + install %d s\n' "$(date -u +%FT%TZ)" "$qt_version" \
  $((configured - started)) $((finished - configured)) >> "$cache/timings.log"
rm -rf "$build"
log "Qt Core + Test for mingw built in $((finished - started)) s ($(du -sh "$prefix" | cut -f1)) into $prefix"
