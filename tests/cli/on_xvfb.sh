#!/usr/bin/env bash
# on_xvfb.sh PREFIX COMMAND...: runs a wine COMMAND on an Xvfb display of
# its own, in the wine prefix PREFIX with a wineserver of its own started on
# that display: wine makes a console window only there. The shared test
# prefix will not do, as its desktop was made without a display.
# Exit status 77 when Xvfb is missing.
set -euo pipefail
# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
prefix="$1"
shift
command -v Xvfb > /dev/null || { echo "SKIP: Xvfb is missing (scripts/setup.sh installs it)"; exit 77; }
work="$(mktemp -d)"
xvfb=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k > /dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work" 1024x768x24
export WINEPREFIX="$prefix"
mkdir -p "$prefix"
# Output to a file: wine's services would keep the caller's pipe open.
wineserver -p >> "$work/wine.log" 2>&1
wineboot -i >> "$work/wine.log" 2>&1
"$@"
