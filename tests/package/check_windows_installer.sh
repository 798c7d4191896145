#!/usr/bin/env bash
# The Windows installer, tried under wine as a user would, in a fresh wine
# prefix of its own (a temporary folder, about 700 MB while it runs): a
# silent install (/S) puts every file of the folder into the user's
# programs folder, with a Start-menu entry and an
# uninstaller registered for that user; talvino-liste.exe and talvino.exe
# start from there; the silent uninstall leaves nothing behind: no file, no
# folder (the folders made on the way to one given with /D= included, the
# uninstaller's copy in Temp too), no Start-menu entry, no registry key.
# Usage: check_windows_installer.sh SETUP.EXE FOLDER
# FOLDER is the folder the installer was made from (build/talvino-windows).
# Exit status 77: a tool is missing.
set -euo pipefail
# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
setup="$(realpath "$1")"
folder="$(realpath "$2")"

for tool in wine wineserver winepath; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool is missing (scripts/setup-windows.sh installs it)"
    exit 77
  fi
done

work="$(mktemp -d /tmp/talvino-installer.XXXXXX)"
xvfb=""
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
# A prefix of its own, so the first run of the installer is a user's first.
# No Mono or Gecko installer questions.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A display of its own from the start: wine shows windows only on the
# display its first program had.
unset DISPLAY
if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
  start_xvfb "$work" 1024x768x24
fi

failures=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check WHAT COMMAND...: ok when the command succeeds
  local what="$1"
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
absent() { [ ! -e "$1" ]; }
registered() { grep -qF "$1" <<< "$registration"; }
unregistered() { ! wine reg query "$key" > /dev/null 2>&1; }

echo "== a fresh wine prefix"
wineboot -i > "$work/wine.log" 2>&1
wineserver -w
folder_of() { winepath -u "$(wine cmd /c "echo %$1%" 2> /dev/null | tr -d '\r')"; }
instdir="$(folder_of LOCALAPPDATA)/Programs/TALVINO"
windows_instdir="$(winepath -w "$instdir" | tr -d '\r')"
link="$(folder_of APPDATA)/Microsoft/Windows/Start Menu/Programs/TALVINO.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TALVINO'
# Everything on drive C: before; the uninstall must come back to it.
snapshot() { (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort); }
snapshot > "$work/before"

echo "== silent install"
if wine "$setup" /S > "$work/install.log" 2>&1; then ok "installer ended with status 0"; else bad "installer status $?"; fi
wineserver -w
expected="$( (cd "$folder" && find . -type f; echo ./uninstall.exe) | LC_ALL=C sort)"
installed="$( (cd "$instdir" 2> /dev/null && find . -type f) | LC_ALL=C sort)"
if [ "$installed" = "$expected" ]; then
  ok "every file of the folder in $instdir, and uninstall.exe"
else
  bad "installed files differ from the folder's:"
  diff <(echo "$expected") <(echo "$installed") || true
fi
while IFS= read -r file; do
  [ "$file" = ./uninstall.exe ] && continue
  cmp -s "$folder/$file" "$instdir/$file" || bad "$file differs from the folder's"
done <<< "$installed"
check "Start-menu entry" test -f "$link"
registration="$(wine reg query "$key" 2> /dev/null | tr -d '\r' || true)"
check "registered for this user" registered 'DisplayName    REG_SZ    TALVINO'
check "uninstaller registered" registered "UninstallString    REG_SZ    \"$windows_instdir\\uninstall.exe\""

echo "== the programs start from the installed folder"
version="$(wine "$windows_instdir\\talvino-liste.exe" --version 2> "$work/liste.err" | tr -d '\r' || true)"
if grep -q '^talvino-liste (TALVINO) ' <<< "$version" && grep -qF 'Sie dürfen sie verändern' <<< "$version"; then
  ok "talvino-liste.exe --version, German in UTF-8"
else
  bad "talvino-liste.exe --version gave: $version $(cat "$work/liste.err")"
fi
if ! x86_64-w64-mingw32-objdump -f "$folder/talvino.exe" > /dev/null 2>&1; then
  echo "SKIP: talvino.exe in $folder is no Windows program (a stand-in folder): not started"
elif [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: talvino.exe not started: Xvfb and xdotool are missing (scripts/setup.sh installs them)"
else
  (cd "$instdir" && exec wine "$windows_instdir\\talvino.exe") > "$work/talvino.log" 2>&1 &
  talvino=$!
  window=""
  # Wine starts a program from a fresh prefix slowly.
  window_shown() { window="$(xdotool search --name '^TALVINO$' 2> /dev/null | head -n 1 || true)"; [ -n "$window" ]; }
  within 600 window_shown || true
  check "talvino.exe shows its window" test -n "$window"
  [ -n "$window" ] || cat "$work/talvino.log"
  # Closed as a person closes it (the program then removes what it keeps in
  # Temp while it runs); the uninstaller starts a new wineserver.
  if [ -n "$window" ]; then
    activate_by_click "$window"
    xdotool windowfocus --sync "$window" key alt+F4 2> /dev/null || true
    within 100 ended "$talvino" || true
    check "talvino.exe ends on Alt+F4" ended "$talvino"
  fi
  wineserver -k > /dev/null 2>&1 || true
  wineserver -w
fi

echo "== silent uninstall"
# The uninstaller runs from a copy in the user's Temp folder, which removes
# itself once it has ended; wineserver -w waits for both.
if wine "$windows_instdir\\uninstall.exe" /S > "$work/uninstall.log" 2>&1; then ok "uninstaller ended with status 0"; else bad "uninstaller status $?"; fi
wineserver -w
check "installation folder gone" absent "$instdir"
check "Start-menu entry gone" absent "$link"
check "uninstall key gone" unregistered
same_as_before() {  # same_as_before SNAPSHOT WHAT
  snapshot > "$work/after"
  if diff "$1" "$work/after" > "$work/left"; then
    ok "$2"
  else
    bad "left on drive C: ($2)"
    cat "$work/left"
  fi
}
same_as_before "$work/before" "drive C: as before the install, Temp included"

echo "== a folder given with /D= whose parents are missing"
# C:\Werkzeuge is the user's, with a file in it; Musik and Programme are
# made for the installation and go with it, Werkzeuge and its file stay.
mkdir -p "$WINEPREFIX/drive_c/Werkzeuge"
echo Notiz > "$WINEPREFIX/drive_c/Werkzeuge/Notiz.txt"
snapshot > "$work/before-d"
if wine "$setup" /S '/D=C:\Werkzeuge\Musik\Programme\TALVINO' > "$work/install-d.log" 2>&1; then ok "installer with /D= ended with status 0"; else bad "installer with /D= status $?"; fi
wineserver -w
check "installed into C:\Werkzeuge\Musik\Programme\TALVINO" test -f "$WINEPREFIX/drive_c/Werkzeuge/Musik/Programme/TALVINO/talvino-liste.exe"
if wine 'C:\Werkzeuge\Musik\Programme\TALVINO\uninstall.exe' /S > "$work/uninstall-d.log" 2>&1; then ok "uninstaller ended with status 0"; else bad "uninstaller status $?"; fi
wineserver -w
check "uninstall key gone" unregistered
same_as_before "$work/before-d" "C:\Werkzeuge\Musik\Programme and Musik gone, C:\Werkzeuge and its file kept, nothing in Temp"

echo "== uninstall in its window"
# The copy in Temp removes itself also when a person closes the window.
if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: the uninstaller's window not tried: Xvfb and xdotool are missing (scripts/setup.sh installs them)"
else
  snapshot > "$work/before-w"
  if wine "$setup" /S > "$work/install-w.log" 2>&1; then ok "installer ended with status 0"; else bad "installer status $?"; fi
  wineserver -w
  wine "$windows_instdir\\uninstall.exe" > "$work/uninstall-w.log" 2>&1 &
  window=""
  uninstaller_shown() { window="$(xdotool search --name '^Deinstallation von TALVINO' 2> /dev/null | head -n 1 || true)"; [ -n "$window" ]; }
  within 300 uninstaller_shown || true
  check "the uninstaller shows its window" test -n "$window"
  if [ -n "$window" ]; then
    # Active through a click on its title area, as on TALVINO's window; Enter
    # presses "Deinstallieren", and when it is done, "Schließen".
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 10)) click 1
    xdotool key Return
    gone() { [ ! -e "$instdir" ]; }
    within 300 gone || true
    check "installation folder gone" gone
    # Enter until the window has gone; the uninstaller is ended when it
    # stays, so that wineserver -w cannot wait for ever.
    closed() { xdotool key Return; sleep 0.5; ! uninstaller_shown; }
    if within 20 closed; then
      ok "the uninstaller's window closes on Enter"
    else
      bad "the uninstaller's window stays"
      wineserver -k > /dev/null 2>&1 || true
    fi
  fi
  wineserver -w
  check "uninstall key gone" unregistered
  same_as_before "$work/before-w" "drive C: as before the install, Temp included"
fi

if [ "$failures" -ne 0 ]; then
  echo "FAIL: $failures checks of the installer"
  exit 1
fi
echo "PASS: the installer"
