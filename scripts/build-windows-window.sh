#!/usr/bin/env bash
# The window program for Windows, from this Debian machine:
#  1. the "full" stage of the Qt for mingw that scripts/setup-windows.sh
#     began (scripts/windows-qt.sh): Gui, Widgets, the "windows" and
#     "offscreen" platform plugins, without OpenGL (skipped when the cache
#     holds it, resumed when an earlier run stopped midway);
#  2. talvino.exe and talvino-liste.exe against it (build/windows-window);
#  3. the folder to hand out, build/talvino-windows/ and its zip
#     (scripts/windows-folder.sh);
#  4. the installer build/talvino-windows-setup.exe from that folder
#     (scripts/windows-installer.sh).
# Qt's stages take long once (the full stage 2.5 minutes on 15 cores, about
# 25 on 2 with nothing beside it); the cache's timings.log keeps each
# stage's time. With Qt ready the rest takes well under a minute.
# scripts/test-windows-window.sh then tries them under wine;
# scripts/windows-screenshot.sh takes the window's picture.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/lib.sh
. "$repo/scripts/lib.sh"
# shellcheck source=scripts/windows-qt.sh
. "$repo/scripts/windows-qt.sh"
# shellcheck source=scripts/windows-taglib.sh
. "$repo/scripts/windows-taglib.sh"

# Packages, the Qt source and the small Qt come from the set-up.
"$repo/scripts/setup-windows.sh"

# 1. Qt with Gui + Widgets.
build_qt_stage full "$repo"

# 2. The programs.
app_build=$repo/build/windows-window
log "building talvino.exe and talvino-liste.exe in $app_build"
cmake -S "$repo" -B "$app_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DTALVINO_QT_MINGW_PREFIX="$qt_prefix" \
  -DTALVINO_TAGLIB_MINGW_PREFIX="$taglib_prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DTALVINO_BUILD_TESTS=OFF \
  -DTALVINO_WERROR=ON > /dev/null
nice -n "$background_nice" cmake --build "$app_build" --parallel "$jobs" --target talvino talvino-liste

# 3. and 4. The folder, its zip and the installer.
out=$repo/build/talvino-windows
"$repo/scripts/windows-folder.sh" "$app_build" "$out"
"$repo/scripts/windows-installer.sh" "$out" "$out-setup.exe"
log "installer: $out-setup.exe ($(du -sh "$out-setup.exe" | cut -f1))"
