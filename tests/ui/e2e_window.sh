#!/usr/bin/env bash
# The real program in a real X server, driven by xdotool as a person would:
# double-click a file to see its tag, double-click a short file to see the
# error box, press Enter on a file to see its tag, open a folder given on
# the command line, make a list with Alt+L and compare it with
# talvino-liste's, choose the CSV by keys alone, the same of a tree of
# folders by keyboard alone, close the window with Alt+F4. Then the starts and ends:
# without standard input, output and error; keys pressed during a long
# export act on nothing afterwards, Escape stops it; ended by SIGTERM, SIGHUP, SIGINT or the
# X server going away, the program leaves nothing in TMPDIR or the home,
# also where it was started without XDG_RUNTIME_DIR, as su, cron and some
# launchers start it, and then it writes not a word either.
# Usage: e2e_window.sh TALVINO TALVINO-LISTE [--wine]
# With --wine, TALVINO is talvino.exe, run by wine in a fresh prefix of its
# own with the folders and the list named as Windows paths; the list must
# hold the same bytes as the Linux TALVINO-LISTE writes.
set -euo pipefail
# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
wine=no
[ "${3:-}" = "--wine" ] && wine=yes
tools=(Xvfb xdotool)
[ "$wine" = yes ] && tools+=(wine wineboot wineserver winepath xclip)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup.sh installs xvfb, xdotool and xclip, setup-windows.sh wine)"
    exit 77
  fi
done
program="$(realpath "$1")"
liste="$(realpath "$2")"

export QT_QPA_PLATFORM=xcb
# Qt's libraries have no frame pointers: only the slow unwinder shows the
# sanitizer build's leak check which of Qt's classes made an allocation, as
# tests/lsan.supp names them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
work="$(mktemp -d)"
pid=""
xvfb=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ "$wine" = yes ] && wineserver -k > /dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$work" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A real X server of its own.
start_xvfb "$work" 1280x1024x24 || fail "Xvfb did not start"
if [ "$wine" = yes ]; then
  export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
  # Output to a file: wine's services would keep the caller's pipe open.
  wineboot -i >> "$work/wine.log" 2>&1
fi
# Tenths of a second to wait for a window: wine starts a program slowly.
patience=100
[ "$wine" = yes ] && patience=600
# native PATH: the path as the program under test names it.
native() { if [ "$wine" = yes ]; then winepath -w "$1"; else printf '%s' "$1"; fi; }

mp3() {  # mp3 FILE TITLE: an MP3 with a space-padded ID3v1 tag
  {
    head -c 400 /dev/zero
    printf 'TAG%-30s%-30s%-30s%-4s%-30s\x0c' "$2" "Gruppe" "Platte" "1987" "gut"
  } > "$1"
}
# One good file and one too short to hold a tag; a folder of good files.
mkdir "$work/musik" "$work/export"
# The title is Windows-1252: "Ärger über Öl".
mp3 "$work/musik/a.mp3" $'\xc4rger \xfcber \xd6l'

printf 'kurz' > "$work/musik/b.mp3"
# A folder named like one of Qt's options, to be given after "--".
mkdir "$work/-reverse"
mp3 "$work/-reverse/Lied 10.mp3" "Zehn"
mp3 "$work/-reverse/lied 9.mp3" "Neun"
mp3 "$work/-reverse/Über.MP3" "Ueber"
# Where the program may keep files: its own TMPDIR and home, empty.
mkdir "$work/tmp" "$work/home"
left_nothing() {  # left_nothing WHEN
  local left
  left="$(ls -A "$work/tmp" "$work/home" | grep -v -e '^$' -e ':$' || true)"
  [ -z "$left" ] || fail "$1 the program left in TMPDIR or the home: $left"
}

# start FOLDER [ARGUMENT...]: the program, started in FOLDER. With
# closed=yes without standard input, output and error, as launchers start it;
# with bare=yes without XDG_RUNTIME_DIR; with said=FILE its standard output
# and error go to FILE. SIGINT as a terminal leaves it: a shell starts
# background jobs with it ignored.
start() {
  local unset=()
  [ "${bare:-no}" = no ] || unset=(-u XDG_RUNTIME_DIR)
  if [ "$wine" = yes ]; then
    (cd "$1" && shift && exec wine "$program" "$@" >> "$work/wine.log" 2>&1) &
  elif [ "${closed:-no}" = yes ]; then
    (cd "$1" && shift && TMPDIR="$work/tmp" HOME="$work/home" exec env "${unset[@]}" "$program" "$@" <&- >&- 2>&-) &
  elif [ -n "${said:-}" ]; then
    (cd "$1" && shift && TMPDIR="$work/tmp" HOME="$work/home" \
      exec env "${unset[@]}" --default-signal=INT "$program" "$@" > "$said" 2>&1) &
  else
    (cd "$1" && shift && TMPDIR="$work/tmp" HOME="$work/home" \
      exec env "${unset[@]}" --default-signal=INT "$program" "$@") &
  fi
  pid=$!
}
stop() {  # closing the main window ends the program with status 0
  [ "$wine" = no ] || activate_by_click "$main"
  xdotool windowfocus --sync "$main"
  xdotool key alt+F4
  within 100 ended "$pid" || fail "the program is still running after Alt+F4"
  status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
}

# Standard error closed: it must not become the X connection. Started as a
# launcher may start it, without XDG_RUNTIME_DIR.
closed=yes bare=yes start "$work/musik"

find_window() {  # find_window TITLE: the visible windows with exactly that title
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}
shown_at_least() {  # shown_at_least TITLE COUNT
  [ "$(find_window "$1" | wc -l)" -ge "$2" ]
}
wait_for() {  # wait_for TITLE COUNT
  within "$patience" shown_at_least "$1" "$2"
}
shown_fewer() {  # shown_fewer TITLE COUNT
  ! shown_at_least "$1" "$2"
}
wait_gone() {  # wait_gone TITLE COUNT: until fewer than COUNT are left
  within "$patience" shown_fewer "$1" "$2"
}

wait_for TALVINO 1 || fail "the main window did not appear without standard input, output and error"
main="$(find_window TALVINO | head -n 1)"
eval "$(xdotool getwindowgeometry --shell "$main")"
# The stored layout is 169 pixels wide; rows are 13 pixels high at that scale.
scale_num=$WIDTH; scale_den=169
row_x=$(( X + 40 * scale_num / scale_den ))
row_y() { echo $(( Y + (152 + 2 + 6 + 13 * $1) * scale_num / scale_den )); }

double_click_row() {
  xdotool mousemove --sync "$row_x" "$(row_y "$1")"
  xdotool click --repeat 2 --delay 80 1
}

# A double-click on the first file shows its tag; Return closes the box.
# On Windows, Ctrl+C copies a message box's whole text, as a person would do
# to read it here (Qt's boxes on Linux copy nothing: the window tests read
# the box's text there).
double_click_row 0
wait_for Information 1 || fail "no information box after a double-click on a.mp3"
info="$(find_window Information | head -n 1)"
xdotool windowfocus --sync "$info"
if [ "$wine" = yes ]; then
  xdotool key ctrl+c
  shown=""
  copied() { shown="$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)"; [ -n "$shown" ]; }
  within 50 copied || true
  for line in "Titel: Ärger über Öl" "Interpret: Gruppe" "Album: Platte" "Jahr: 1987" "Kommentar: gut"; do
    # The fields keep the tag's padding: spaces may follow.
    sed 's/ *$//' <<< "$shown" | grep -qxF "$line" \
      || fail "the tag box does not show \"$line\"; it shows: $(cat -A <<< "$shown")"
  done
fi
xdotool key Return
wait_gone Information 1 || fail "Return did not close the information box"

# A file shorter than 128 bytes: the error box, captioned with the title.
xdotool windowfocus --sync "$main"
double_click_row 1
wait_for TALVINO 2 || fail "no error box after a double-click on the short file"
box="$(find_window TALVINO | grep -v "^$main\$" | head -n 1)"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_gone TALVINO 2 || fail "Return did not close the error box"

# Enter on the selected file shows its tag, as a double-click does.
xdotool windowfocus --sync "$main"
xdotool mousemove --sync "$row_x" "$(row_y 0)" click 1
xdotool key Return
wait_for Information 1 || fail "no information box after Enter on a.mp3"
info="$(find_window Information | head -n 1)"
xdotool windowfocus --sync "$info"
xdotool key Return
wait_gone Information 1 || fail "Return did not close the information box"

stop
[ "$wine" = yes ] || left_nothing "started without XDG_RUNTIME_DIR and closed,"

others() {  # the visible windows other than the main window
  xdotool search --onlyvisible --name . 2>/dev/null | grep -v "^$main\$" || true
}
open_dialog() {  # Alt+L; sets dialog to the save dialog's window
  [ "$wine" = no ] || activate_by_click "$main"
  xdotool windowfocus --sync "$main"
  xdotool key alt+l
  dialog=""
  dialog_shown() { dialog="$(others | head -n 1)"; [ -n "$dialog" ]; }
  within 100 dialog_shown || fail "Alt+L opened no save dialog"
}
wait_dialog_gone() {
  none_other() { [ -z "$(others)" ]; }
  within 100 none_other || fail "the save dialog did not close"
}

# The folder given on the command line, not the working directory, after
# "--" though it looks like one of Qt's options; Alt+L, a path typed into
# the save dialog, Return: the list file holds what talvino-liste writes for
# that folder.
if [ "$wine" = yes ]; then
  start / "$(native "$work/-reverse")"
else
  start "$work" -- -reverse
fi
wait_for TALVINO 1 || fail "the main window did not appear"
main="$(find_window TALVINO | head -n 1)"
open_dialog
# Qt's own texts are German too: the dialog's title comes from its translation.
title="$(xdotool getwindowname "$dialog")"
[ "$title" = "Speichern unter" ] || fail "the save dialog is titled \"$title\", not \"Speichern unter\""
xdotool windowfocus --sync "$dialog"
xdotool type --delay 10 "$(native "$work/liste.csv")"
xdotool key Return
within 100 test -s "$work/liste.csv" || true
"$liste" "$work/-reverse" > "$work/erwartet.csv"
cmp "$work/liste.csv" "$work/erwartet.csv" || fail "the window's list differs from talvino-liste's"
[ "$(stat -c %s "$work/liste.csv")" -eq $((38 + 3 * 130)) ] || fail "the list has the wrong size"
# The CSV by keys alone: the type box reached by Tab from the name, and by
# its label's Alt+T; Down chooses "CSV (UTF-8)", Return saves.
"$liste" -f csv "$work/-reverse" > "$work/erwartet-utf8.csv"
for keys in Tab alt+t; do
  open_dialog
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 10 "$(native "$work/tabelle-${keys/+/-}.csv")"
  # Each key once the one before has acted, also in a slow build.
  sleep 0.5
  xdotool key --delay 300 "$keys" Down Return
  within 100 test -s "$work/tabelle-${keys/+/-}.csv" || fail "$keys, Down, Return in the save dialog wrote no list"
  head -n 1 "$work/tabelle-${keys/+/-}.csv" | cmp -s - <(head -n 1 "$work/erwartet-utf8.csv") \
    || fail "$keys, Down in the save dialog did not choose CSV (UTF-8): the list starts $(head -c 40 "$work/tabelle-${keys/+/-}.csv" | od -c | head -n 2)"
  [ "$wine" = yes ] || cmp "$work/tabelle-${keys/+/-}.csv" "$work/erwartet-utf8.csv" \
    || fail "the window's CSV differs from talvino-liste's"
  wait_dialog_gone
done
stop
if [ "$wine" = yes ]; then
  echo "PASS: e2e_window"
  exit 0
fi
left_nothing "after the save dialog and Alt+F4,"

# The folder with its subfolders, by keyboard alone: Tab from the name to
# the file type, twice down to the third, back, the name, Return (the file
# type first: the name's completion would take the keys meant for it). The
# list is what talvino-liste -r -f csv writes for that tree.
mkdir -p "$work/baum/Alben/Zweite Ebene" "$work/baum/"$'\xc4'"ltere" "$work/baum/.versteckt"
mp3 "$work/baum/eins.mp3" "Eins"
mp3 "$work/baum/Alben/zwei.mp3" "Zwei"
mp3 "$work/baum/Alben/Zweite Ebene/drei;vier.mp3" "Drei"
mp3 "$work/baum/"$'\xc4'"ltere/f"$'\xfc'"nf.mp3" "F"$'\xfc'"nf"
mp3 "$work/baum/.versteckt/sechs.mp3" "Sechs"
start "$work/baum"
wait_for TALVINO 1 || fail "the main window did not appear"
main="$(find_window TALVINO | head -n 1)"
open_dialog
xdotool windowfocus --sync "$dialog"
xdotool key Tab Down Down shift+Tab
xdotool type --delay 10 "$work/baum.csv"
xdotool key Return
within 100 test -s "$work/baum.csv" || true
"$liste" -r -f csv "$work/baum" > "$work/baum-erwartet.csv"
[ "$(grep -c $'\r$' "$work/baum-erwartet.csv")" -eq 5 ] || fail "talvino-liste -r does not list the four files of the tree"
cmp "$work/baum.csv" "$work/baum-erwartet.csv" || fail "the window's list of the tree differs from talvino-liste -r -f csv's"
stop

# Alt+L and Alt+F4 pressed while a list is made start nothing afterwards.
# The list goes into a FIFO, where the export waits for a reader before it
# ends: the keys are pressed meanwhile, whatever the machine's speed.
mkfifo "$work/rohr.csv"
start "$work" -- -reverse
wait_for TALVINO 1 || fail "the main window did not appear"
main="$(find_window TALVINO | head -n 1)"
open_dialog
xdotool windowfocus --sync "$dialog"
xdotool type --delay 10 "$work/rohr.csv"
xdotool key Return
# The FIFO is there already: Qt's dialog asks before it is written.
two_others() { [ "$(others | wc -l)" -ge 2 ]; }
within 100 two_others || true
question="$(others | grep -v "^$dialog\$" | head -n 1)"
[ -n "$question" ] || fail "the save dialog did not ask before replacing the FIFO"
xdotool windowfocus --sync "$question"
xdotool key alt+j
wait_dialog_gone
xdotool windowfocus --sync "$main"
xdotool key alt+l
xdotool key alt+F4
cat "$work/rohr.csv" > "$work/aus.csv"
[ "$(stat -c %s "$work/aus.csv")" -eq $((38 + 3 * 130)) ] || fail "the list into the FIFO has the wrong size"
# Time for the keys to act, if they were to.
sleep 2
kill -0 "$pid" 2>/dev/null || fail "Alt+F4 pressed during the export closed the window afterwards"
[ -z "$(others)" ] || fail "Alt+L pressed during the export opened a dialog afterwards"
stop

# Escape while the list waits for the FIFO's reader stops the export: no
# box, nothing written, and the window goes on.
start "$work" -- -reverse
wait_for TALVINO 1 || fail "the main window did not appear"
main="$(find_window TALVINO | head -n 1)"
open_dialog
xdotool windowfocus --sync "$dialog"
xdotool type --delay 10 "$work/rohr.csv"
xdotool key Return
within 100 two_others || true
question="$(others | grep -v "^$dialog\$" | head -n 1)"
[ -n "$question" ] || fail "the save dialog did not ask before replacing the FIFO"
xdotool windowfocus --sync "$question"
xdotool key alt+j
wait_dialog_gone
xdotool windowfocus --sync "$main"
# The export starts once the question has closed, and waits five seconds
# for a reader: Escape comes in between, also in a slow build.
sleep 2
xdotool key Escape
# A reader once the key has surely reached the program: an export still
# waiting would open the FIFO within a moment.
sleep 0.5
timeout 1 cat "$work/rohr.csv" > "$work/gestoppt.csv" || true
[ ! -s "$work/gestoppt.csv" ] || fail "Escape did not stop the export: the FIFO got the list"
[ -z "$(others)" ] || fail "a box opened after Escape stopped the export"
open_dialog
xdotool windowfocus --sync "$dialog"
xdotool key Escape
wait_dialog_gone
stop

# Started without XDG_RUNTIME_DIR, the program says nothing, in English or
# any other language, and leaves nothing once closed.
bare=yes said="$work/said.txt" start "$work/musik"
wait_for TALVINO 1 || fail "the main window did not appear without XDG_RUNTIME_DIR"
main="$(find_window TALVINO | head -n 1)"
stop
[ ! -s "$work/said.txt" ] || fail "started without XDG_RUNTIME_DIR, the program wrote: $(cat "$work/said.txt")"
left_nothing "started without XDG_RUNTIME_DIR and closed,"

# Ended by a signal after the save dialog was used: nothing is left; with
# and without XDG_RUNTIME_DIR.
for signal in TERM HUP INT; do
  bare=$([ "$signal" = INT ] && echo no || echo yes) start "$work/musik"
  wait_for TALVINO 1 || fail "the main window did not appear"
  main="$(find_window TALVINO | head -n 1)"
  open_dialog
  xdotool windowfocus --sync "$dialog"
  xdotool key Escape
  wait_dialog_gone
  kill "-$signal" "$pid"
  status=0
  # Without the shell's own word on the signal.
  wait "$pid" 2> /dev/null || status=$?
  pid=""
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status"
  left_nothing "ended by SIG$signal,"
done

# The X server goes away: the program ends, and leaves nothing either.
bare=yes start "$work/musik"
wait_for TALVINO 1 || fail "the main window did not appear"
main="$(find_window TALVINO | head -n 1)"
open_dialog
xdotool windowfocus --sync "$dialog"
xdotool key Escape
wait_dialog_gone
stop_xvfb
xvfb=""
within 100 ended "$pid" || fail "the program still runs after its X server went away"
wait "$pid" || true
pid=""
left_nothing "after its X server went away,"
echo "PASS: e2e_window"
