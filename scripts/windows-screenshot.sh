#!/usr/bin/env bash
# Starts talvino.exe from the folder handed out (scripts/build-windows-window.sh
# makes it) under wine on an Xvfb display and saves the window as
# docs/talvino-windows.png.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/lib.sh
. "$repo/scripts/lib.sh"
# shellcheck source=scripts/packages.sh
. "$repo/scripts/packages.sh"
# shellcheck source=scripts/windows-qt.sh
. "$repo/scripts/windows-qt.sh"
# shellcheck source=tests/xvfb.sh
. "$repo/tests/xvfb.sh"
out=$repo/build/talvino-windows
[ -f "$out/talvino.exe" ] || { log "no $out/talvino.exe: run scripts/build-windows-window.sh first"; exit 1; }
install_missing xvfb imagemagick

work=$(mktemp -d)
export WINEPREFIX=$windows_cache/wineprefix WINEDEBUG=-all
trap 'wineserver -k 2> /dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
start_xvfb "$work" 1024x768x24
mkdir -p "$WINEPREFIX"
wine "$out/talvino.exe" > "$work/talvino.log" 2>&1 &
# Wine starts a program slowly, the first time in a prefix most of all.
sleep "${TALVINO_SCREENSHOT_WAIT:-25}"
import -window root "$repo/docs/talvino-windows.png"
log "screenshot: docs/talvino-windows.png"
