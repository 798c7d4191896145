#!/usr/bin/env bash
# Tries what scripts/build-windows-window.sh hands out, under wine, by hand
# (not part of scripts/test.sh: it needs the window's Qt, built once in
# about an hour):
#  - the installer build/talvino-windows-setup.exe in a fresh wine prefix:
#    silent install, the programs started from there, silent uninstall,
#    nothing left (tests/package/check_windows_installer.sh).
# A step that cannot run says so and the script fails; it never passes
# silently.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$repo/build/talvino-windows

log() { printf '[test-windows-window] %s\n' "$*"; }

if [ ! -f "$out-setup.exe" ] || [ ! -f "$out/talvino.exe" ]; then
  log "no $out-setup.exe or $out/talvino.exe: run scripts/build-windows-window.sh first"
  exit 1
fi
started=$(date +%s)
status=0
"$repo/tests/package/check_windows_installer.sh" "$out-setup.exe" "$out" || status=$?
log "installer check: status $status in $(( $(date +%s) - started )) s"
# Not yet: the window's own tests (tests/ui) are not built for Windows.
log "not run: the window's tests under wine (tests/ui is not built for Windows)"
exit "$status"
