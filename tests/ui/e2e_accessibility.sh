#!/usr/bin/env bash
# The real program in a real X server, read through the accessibility bus
# (AT-SPI) by a real client, as a screen reader reads it: the application's
# name, its window, each control's role and name, and the boxes' texts
# (tests/ui/atspi_read.py). The session bus, the accessibility bus and every
# file they make are the test's own.
# Usage: e2e_accessibility.sh TALVINO
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/xvfb.sh
. "$here/../xvfb.sh"
program="$(realpath "$1")"
# Debian's Python, which has pyatspi; not one of a Python version manager.
python=/usr/bin/python3

skip() { echo "SKIP: $*"; exit 77; }

if [ -z "${TALVINO_A11Y_WORK:-}" ]; then
  for tool in Xvfb xdotool dbus-run-session dbus-send; do
    command -v "$tool" > /dev/null || skip "$tool is missing (scripts/setup.sh installs it)"
  done
  "$python" -c 'import pyatspi' 2> /dev/null \
    || skip "$python has no pyatspi (scripts/setup.sh installs python3-pyatspi)"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/home" "$work/runtime"
  # The buses and the services they start (the accessibility bus, its
  # registry) keep their files under these, not in the user's home.
  status=0
  env TALVINO_A11Y_WORK="$work" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=0 \
    dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

work="$TALVINO_A11Y_WORK"
pid=""
xvfb=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  stop_xvfb
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Accessibility switched on as a desktop does for a screen reader: the bus'
# IsEnabled, which starts the accessibility bus and tells Qt to serve it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  > "$work/a11y-address" 2> "$work/a11y.log" || skip "the accessibility bus cannot be started: $(cat "$work/a11y.log")"
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true > /dev/null \
  || skip "accessibility cannot be switched on on the bus"

start_xvfb "$work" 1280x1024x24 || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
# Qt's libraries have no frame pointers: only the slow unwinder shows the
# sanitizer build's leak check which of Qt's classes made an allocation.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

mp3() {  # mp3 FILE TITLE: an MP3 with a space-padded ID3v1 tag
  {
    head -c 400 /dev/zero
    printf 'TAG%-30s%-30s%-30s%-4s%-30s\x0c' "$2" "Gruppe" "Platte" "1987" "gut"
  } > "$1"
}
mkdir "$work/musik"
mp3 "$work/musik/a.mp3" "Lied"
printf 'kurz' > "$work/musik/b.mp3"

# Enough files that the bar tells of many values.
mkdir "$work/viele"
"$python" - "$work/viele" << 'PY'
import sys
block = bytes(400) + b"TAG" + b"Lied".ljust(30) + b"Gruppe".ljust(30) + b"Platte".ljust(30) + b"1987" + b"gut".ljust(30) + b"\x0c"
for i in range(10000):
    with open(f"{sys.argv[1]}/lied {i:05}.mp3", "wb") as f:
        f.write(block)
PY

start() {  # start FOLDER: the program in FOLDER; sets main to its window
  (cd "$1" && exec "$program") &
  pid=$!
  main=""
  main_shown() { main="$(xdotool search --onlyvisible --name '^TALVINO$' 2> /dev/null | head -n 1 || true)"; [ -n "$main" ]; }
  within 100 main_shown || fail "the main window did not appear"
}
stop() {  # closing the main window ends the program with status 0
  xdotool windowfocus --sync "$main"
  xdotool key alt+F4
  within 100 ended "$pid" || true
  status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
}

start "$work/musik"
"$python" "$here/atspi_read.py" "$main"
stop

# The list goes into a FIFO: the program answers the bus while the list is
# made, and the export waits there until the bar has been read.
start "$work/viele"
mkfifo "$work/liste.csv"
"$python" "$here/atspi_read.py" "$main" --export "$work/liste.csv" "$work/kopie.csv"
[ "$(stat -c %s "$work/kopie.csv")" -eq $((38 + 10000 * 130)) ] || fail "the list has the wrong size"
stop
echo "PASS: e2e_accessibility"
