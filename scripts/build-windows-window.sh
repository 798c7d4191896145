#!/usr/bin/env bash
# Cross-builds Qt Core, Test, Gui and Widgets for mingw, with the "windows"
# and "offscreen" platform plugins and without OpenGL, from Debian's qt6-base
# source into ${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}/qt6-mingw-full.
# That is what the window program talvino.exe needs; the core and the
# command-line program only need the smaller Qt that setup-windows.sh builds.
#
# Takes 45-60 minutes on 2 cores; runs niced. Does nothing when the prefix
# is complete (.talvino-stamp). Progress: $cache/build-full.log.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}
prefix=$cache/qt6-mingw-full
stamp=$prefix/.talvino-stamp
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
patchfile=$repo/cmake/qtbase-mingw-no-opengl.patch
jobs=${TALVINO_JOBS:-2}

log() { printf '[build-windows-window] %s\n' "$*"; }

# Packages, the Qt source and the small Qt come from the setup step.
"$repo/scripts/setup-windows.sh"

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$qt_version" ]; then
  log "Qt $qt_version with Gui + Widgets for mingw is ready in $prefix"
  exit 0
fi

# shellcheck source=scripts/windows-qt-source.sh
. "$repo/scripts/windows-qt-source.sh"
fetch_qt_source "$cache" "$qt_version"   # sets qt_src

# Without OpenGL the windows platform plugin still refers to the dynamic GL
# loader; the patch puts those two places behind the opengl feature too.
if patch -p1 -d "$qt_src" --dry-run --forward --silent < "$patchfile" > /dev/null 2>&1; then
  patch -p1 -d "$qt_src" --forward --silent < "$patchfile"
elif ! patch -p1 -d "$qt_src" --dry-run --reverse --silent < "$patchfile" > /dev/null 2>&1; then
  log "cannot apply $patchfile to $qt_src"; exit 1
fi

build=$cache/build-full
rm -rf "$build" "$prefix"
started=$(date +%s)
log "configuring Qt Gui + Widgets in $build (log: $cache/configure-full.log)"
cmake -S "$qt_src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTALVINO_QT_MINGW_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF \
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
  > "$cache/configure-full.log" 2>&1 || { tail -40 "$cache/configure-full.log"; exit 1; }
configured=$(date +%s)
log "configured in $((configured - started)) s; building (log: $cache/build-full.log)"
nice -n "${TALVINO_NICE:-19}" cmake --build "$build" --parallel "$jobs" > "$cache/build-full.log" 2>&1 \
  || { tail -40 "$cache/build-full.log"; exit 1; }
cmake --install "$build" > "$cache/install-full.log" 2>&1 \
  || { tail -40 "$cache/install-full.log"; exit 1; }
finished=$(date +%s)
for plugin in platforms/qwindows.dll platforms/qoffscreen.dll; do
  [ -f "$prefix/plugins/$plugin" ] || { log "missing plugin $plugin"; exit 1; }
done
echo "$qt_version" > "$stamp"
printf '%s qt6-mingw-full %s: configure %d s, build + install %d s\n' "$(date -u +%FT%TZ)" "$qt_version" \
  $((configured - started)) $((finished - configured)) >> "$cache/timings.log"
rm -rf "$build"
log "Qt Gui + Widgets for mingw built in $((finished - started)) s ($(du -sh "$prefix" | cut -f1)) into $prefix"
