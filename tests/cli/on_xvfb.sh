#!/usr/bin/env bash
# on_xvfb.sh PREFIX COMMAND...: runs a wine COMMAND on an Xvfb display of
# its own, in the wine prefix PREFIX with a wineserver of its own started on
# that display: wine makes a console window only there. The shared test
# prefix will not do, as its desktop was made without a display.
# Exit status 77 when Xvfb is missing.
set -euo pipefail
prefix="$1"
shift
command -v Xvfb > /dev/null || { echo "SKIP: Xvfb is missing (scripts/setup.sh installs it)"; exit 77; }
work="$(mktemp -d)"
xvfb=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k > /dev/null 2>&1 || true
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2> /dev/null || true
    wait "$xvfb" 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY WINEPREFIX="$prefix"
mkdir -p "$prefix"
# Output to a file: wine's services would keep the caller's pipe open.
wineserver -p >> "$work/wine.log" 2>&1
wineboot -i >> "$work/wine.log" 2>&1
"$@"
