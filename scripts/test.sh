#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: in a
# normal build, in a Release build as docs/building.md makes it, and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer (the presets
# normal, release and sanitize of CMakePresets.json, in build/PRESET).
# Then the Debian packages of the machine's release, built in a clean
# chroot and checked (scripts/debian-package.sh: about 3.5 minutes more on
# 2 cores, beside the Windows build).
# Then the Windows build: cross-built with mingw-w64, its tests (the
# window's among them) run under wine, then talvino.exe driven under wine
# and the installer installed and removed (scripts/test-windows-window.sh).
# Warnings are errors in all four builds.
#
# The Windows build (packages; the first time Qt for mingw, with Gui and
# Widgets; the programs, the folder to hand out and the installer:
# scripts/build-windows-window.sh) runs in the background beside the Linux
# builds, at a lower priority: its downloads and the idle moments of the
# Linux tests overlap with it. ccache keeps compiled objects between runs.
#
# Measured (2026-12-30, a clean clone, the packages installed, an empty
# Windows cache, ccache off, on 2 cores): on Debian 12, 29 minutes in all:
# the Linux builds 9 (normal 204 s, Release 173 s, sanitizers 191 s), then
# Qt Gui + Widgets for mingw 15 more, then the tests under wine, the driven
# window and the installer 4. On Debian 13 (a fresh debootstrap), 36
# minutes: the Linux builds 9, Qt 6.8 for mingw 22 more, the Windows tests
# 4. With the Windows cache filled and 15 cores the whole run takes about
# 4 to 6 minutes, the Windows part 2 to 3 of them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
. "$root/scripts/lib.sh"
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"

runtime_dir="$(mktemp -d)"
chmod 0700 "$runtime_dir"
windows_pid=
cleanup() {
  [ -z "$windows_pid" ] || kill -- "-$windows_pid" 2>/dev/null || true
  rm -rf "$runtime_dir"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$runtime_dir"
export QT_QPA_PLATFORM=offscreen
if command -v ccache > /dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
started_all=$SECONDS

# The Windows build in its own process group, so that a failure here stops it.
mkdir -p "$root/build"
windows_log="$root/build/build-windows.log"
set -m
"$root/scripts/build-windows-window.sh" > "$windows_log" 2>&1 &
windows_pid=$!
set +m
echo "== windows build started in the background (log: $windows_log)"

# run_build PRESET: configures, builds and tests one preset; the presets read
# from the tree's CMakePresets.json, run from its root.
run_build() {
  local preset="$1" started=$SECONDS
  echo "== $preset"
  (
    cd "$root"
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
  )
  echo "== $preset: $((SECONDS - started)) s"
}

# The sanitizers' options are the sanitize preset's test environment.
run_build normal
run_build release
run_build sanitize

# The Debian packages of this machine's release, as Debian builds them: in
# a clean chroot, then lintian and the autopkgtests (its head says how long).
"$root/scripts/debian-package.sh"

# Windows: the build installs mingw-w64 and wine and, the first time,
# builds Qt for mingw into a cache folder; then the tests under wine, the
# program driven under wine and the installer.
started=$SECONDS
echo "== windows: waiting for the build"
status=0
wait "$windows_pid" || status=$?
windows_pid=
if [ "$status" -ne 0 ]; then
  show_failure "$windows_log" "$status"
  echo "== windows build failed"
  exit 1
fi
grep -E '^\[(setup-windows|build-windows-window|windows-folder)\]' "$windows_log" || true
echo "== windows: built $((SECONDS - started)) s after the Linux builds"
"$root/scripts/test-windows-window.sh"
echo "== windows: $((SECONDS - started)) s after the Linux builds"
echo "== all: $((SECONDS - started_all)) s"
