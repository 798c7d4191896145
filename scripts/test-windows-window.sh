#!/usr/bin/env bash
# Tries the window for Windows under wine, after scripts/build-windows-window.sh
# (scripts/test.sh runs both, the build beside the Linux builds, this after
# them):
#  1. the tests, the window's included, built against the full Qt for mingw
#     and run under wine with Qt's offscreen platform (build/windows);
#  2. talvino.exe from build/talvino-windows/ in a fresh wine prefix on an
#     Xvfb display, driven by xdotool as a person would (tests/ui/e2e_window.sh
#     --wine): its list must hold the bytes the Linux talvino-liste writes;
#  3. the installer build/talvino-windows-setup.exe in a fresh wine prefix:
#     silent install, the programs started from there, silent uninstall,
#     nothing left (tests/package/check_windows_installer.sh).
# Each step runs even when an earlier one failed; a step that cannot run
# says so and the script fails: it never passes silently.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/lib.sh
. "$repo/scripts/lib.sh"
# shellcheck source=scripts/windows-qt.sh
. "$repo/scripts/windows-qt.sh"
# shellcheck source=scripts/windows-taglib.sh
. "$repo/scripts/windows-taglib.sh"
# Wine turns Windows names into Unix names in the locale's character set:
# in the C locale (a login without LANG, say) "Müsik" cannot be made.
if [ "$(locale charmap 2> /dev/null)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
fi
out=$repo/build/talvino-windows

if [ ! -f "$out-setup.exe" ] || [ ! -f "$out/talvino.exe" ] || ! qt_stage_ready "$(qt_mingw_version)" full; then
  log "no full Qt for mingw in $qt_prefix, or no $out-setup.exe: run scripts/build-windows-window.sh first"
  exit 1
fi
status=0
step() {  # step NAME COMMAND...: runs a step, notes its status and time
  local name=$1 started result=0
  shift
  started=$(date +%s)
  "$@" || result=$?
  log "$name: status $result in $(( $(date +%s) - started )) s"
  [ "$result" -eq 0 ] || status=1
}

# 1. The tests under wine, the window's among them.
windows_tests() {
  (cd "$repo" && cmake --preset windows -DTALVINO_QT_MINGW_PREFIX="$qt_prefix" -DTALVINO_TAGLIB_MINGW_PREFIX="$taglib_prefix" > /dev/null \
     && nice -n "$background_nice" cmake --build --preset windows --parallel "$jobs" \
     && ctest --preset windows)
}
step "tests under wine" windows_tests

# 2. The program as a person uses it; the list is compared with the Linux
# build's talvino-liste, built here if it is not yet.
end_to_end() {
  local linux=$repo/build/normal
  [ -f "$linux/CMakeCache.txt" ] || cmake -S "$repo" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$linux" --target talvino-liste > /dev/null
  "$repo/tests/ui/e2e_window.sh" "$out/talvino.exe" "$linux/src/cli/talvino-liste" --wine
}
step "talvino.exe driven by xdotool under wine" end_to_end

# 3. The installer.
step "installer" "$repo/tests/package/check_windows_installer.sh" "$out-setup.exe" "$out"

exit "$status"
