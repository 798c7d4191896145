#!/usr/bin/env bash
# The window program for Windows, from this Debian machine:
#  1. builds on the Qt for mingw that scripts/setup-windows.sh began (the
#     "full" stage of scripts/windows-qt.sh): Gui, Widgets, the "windows" and
#     "offscreen" platform plugins, without OpenGL, into $cache/qt6-mingw
#     (skipped when that prefix is complete, resumed when an earlier run
#     stopped midway);
#  2. builds talvino.exe and talvino-liste.exe against it (build/windows-window);
#  3. puts both with every DLL they need into build/talvino-windows/ and
#     build/talvino-windows.zip: Qt6Core/Gui/Widgets, platforms/qwindows.dll,
#     the style plugin, libstdc++-6, libgcc_s_seh-1, libwinpthread-1, Qt's
#     German translation with a qt.conf that points Qt to it; stripped;
#  4. builds the installer build/talvino-windows-setup.exe from that folder
#     (scripts/windows-installer.sh, makensis).
# scripts/test-windows-window.sh tries the installer under wine.
# With --screenshot it then starts talvino.exe under wine on an Xvfb
# display and saves the window as docs/talvino-windows.png.
#
# $cache is ${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}.
# Progress of the Qt build: $cache/build-qt.log.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}
prefix=$cache/qt6-mingw
build=$cache/qt6-build
stamp=$prefix/.talvino-stamp
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=${TALVINO_JOBS:-$(nproc)}
screenshot=no
[ "${1:-}" = "--screenshot" ] && screenshot=yes

log() { printf '[build-windows-window] %s\n' "$*"; }

# Packages, the Qt source and the small Qt come from the setup step.
"$repo/scripts/setup-windows.sh"

# --- 1. Qt with Gui + Widgets ------------------------------------------------
# shellcheck source=scripts/windows-qt.sh
. "$repo/scripts/windows-qt.sh"
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if qt_stage_ready "$prefix" "$qt_version" full; then
  log "Qt $qt_version with Gui + Widgets for mingw is ready in $prefix"
else
  started=$(date +%s)
  # The tree of the "core" stage goes on; a tree that is gone is configured
  # again (then Qt Core is compiled again too, from ccache where it can).
  configure_qt_tree "$cache" "$qt_version" "$repo"
  log "building Qt Gui + Widgets in $build (log: $cache/build-qt.log)"
  # The "core" stage's install goes: the prefix is made whole again below.
  rm -rf "$prefix"
  nice -n "${TALVINO_NICE:-19}" cmake --build "$build" --parallel "$jobs" >> "$cache/build-qt.log" 2>&1 \
    || { tail -40 "$cache/build-qt.log"; exit 1; }
  cmake --install "$build" --prefix "$prefix" > "$cache/install-qt.log" 2>&1 \
    || { tail -40 "$cache/install-qt.log"; exit 1; }
  for plugin in platforms/qwindows.dll platforms/qoffscreen.dll; do
    [ -f "$prefix/plugins/$plugin" ] || { log "missing plugin $plugin"; exit 1; }
  done
  finished=$(date +%s)
  echo "full $qt_version" > "$stamp"
  printf '%s qt6-mingw full %s: build + install %d s\n' "$(date -u +%FT%TZ)" "$qt_version" \
    $((finished - started)) >> "$cache/timings.log"
  rm -rf "$build"
  log "Qt Gui + Widgets for mingw built in $((finished - started)) s ($(du -sh "$prefix" | cut -f1)) into $prefix"
fi

# --- 2. the programs -----------------------------------------------------------
app_build=$repo/build/windows-window
log "building talvino.exe and talvino-liste.exe in $app_build"
cmake -S "$repo" -B "$app_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTALVINO_QT_MINGW_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DTALVINO_BUILD_TESTS=OFF \
  -DTALVINO_WERROR=ON > /dev/null
nice -n "${TALVINO_NICE:-10}" cmake --build "$app_build" --parallel "$jobs" --target talvino talvino-liste

# --- 3. the folder to hand out -------------------------------------------------
out=$repo/build/talvino-windows
rm -rf "$out" "$out.zip" "$out-setup.exe"
mkdir -p "$out/platforms" "$out/styles"
cp "$app_build/src/ui/talvino.exe" "$app_build/src/cli/talvino-liste.exe" "$out/"
cp "$prefix"/bin/Qt6Core.dll "$prefix"/bin/Qt6Gui.dll "$prefix"/bin/Qt6Widgets.dll "$out/"
cp "$prefix/plugins/platforms/qwindows.dll" "$out/platforms/"
# The Vista style looks like the system's own controls; from Qt 6.7 on its
# plugin is the modern Windows style's.
for style in qwindowsvistastyle.dll qmodernwindowsstyle.dll; do
  if [ -f "$prefix/plugins/styles/$style" ]; then
    cp "$prefix/plugins/styles/$style" "$out/styles/"
  fi
done
rmdir --ignore-fail-on-non-empty "$out/styles"
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
  cp "$gcc_dir/$dll" "$out/"
done
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/"
cp "$repo/LICENSE" "$out/LICENSE.txt"
# Qt's own dialogs and questions in German: Qt looks for its translations
# under the prefix that qt.conf names, here the program's own folder.
mkdir -p "$out/translations"
cp /usr/share/qt6/translations/qtbase_de.qm "$out/translations/"
printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' > "$out/qt.conf"

# Smaller: the programs lose all their symbols, the DLLs only their
# debugging information, the safe cut for libraries whose exports must stay.
# The installer check starts the stripped programs.
x86_64-w64-mingw32-strip "$out"/*.exe
x86_64-w64-mingw32-strip --strip-debug "$out"/*.dll "$out"/*/*.dll

# Every DLL the programs and plugins import is either in the folder or one
# Windows has itself.
missing=0
for binary in "$out"/*.exe "$out"/*.dll "$out"/*/*.dll; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
    # api-ms-win-* names are API sets that Windows itself resolves.
    case "${dll,,}" in api-ms-win-*) continue ;; esac
    if [ ! -f "$out/$dll" ] && ! [ -f "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/${dll,,}" ]; then
      log "$(basename "$binary") needs $dll, which is not in the folder"
      missing=1
    fi
  done
done
[ "$missing" = 0 ] || exit 1
(cd "$(dirname "$out")" && python3 -m zipfile -c "$(basename "$out").zip" "$(basename "$out")")
log "ready: $out and $out.zip ($(du -sh "$out.zip" | cut -f1))"

# --- 4. the installer ------------------------------------------------------------
"$repo/scripts/windows-installer.sh" "$out" "$out-setup.exe"
log "installer: $out-setup.exe ($(du -sh "$out-setup.exe" | cut -f1)); scripts/test-windows-window.sh tries it under wine"

# --- the screenshot --------------------------------------------------------------
if [ "$screenshot" = yes ]; then
  for tool in Xvfb:xvfb import:imagemagick; do
    command -v "${tool%%:*}" > /dev/null || {
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${tool##*:}" > /dev/null
    }
  done
  export WINEPREFIX=$cache/wineprefix WINEDEBUG=-all
  display=:97
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset &
  xvfb=$!
  trap 'kill "$xvfb" 2> /dev/null; wineserver -k 2> /dev/null || true' EXIT
  sleep 2
  mkdir -p "$WINEPREFIX"
  DISPLAY=$display wine "$out/talvino.exe" > "$repo/build/talvino-windows-run.log" 2>&1 &
  sleep "${TALVINO_SCREENSHOT_WAIT:-25}"
  DISPLAY=$display import -window root "$repo/docs/talvino-windows.png"
  log "screenshot: docs/talvino-windows.png"
fi
