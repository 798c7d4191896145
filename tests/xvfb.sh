# Sourced by the test scripts that drive a program in an X server of their
# own: the server, and waiting for what the program shows or does.
#
# start_xvfb FOLDER SIZE: starts Xvfb with a screen of SIZE (e.g. 1024x768x24)
# on a free display, sets xvfb to its process and exports DISPLAY. Xvfb names
# the display on descriptor 3 once it accepts clients; -noreset: the server
# must not reset while a program starts just after the last client left.
# Fails, with Xvfb's log, when no display came up.
start_xvfb() {
  local folder="$1" size="$2"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3> "$folder/display" 2> "$folder/xvfb.log" &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$folder/display" ] && break
    sleep 0.05
  done
  [ -s "$folder/display" ] || { cat "$folder/xvfb.log" >&2; echo "Xvfb did not start" >&2; return 1; }
  DISPLAY=":$(head -n 1 "$folder/display")"
  export DISPLAY
}

# stop_xvfb: ends the server start_xvfb started, if any.
stop_xvfb() {
  if [ -n "${xvfb:-}" ]; then
    kill "$xvfb" 2> /dev/null || true
    wait "$xvfb" 2> /dev/null || true
  fi
}

# within TENTHS COMMAND...: runs COMMAND until it succeeds, every tenth of a
# second, at most TENTHS times; fails when it never did. COMMAND runs in this
# shell, so a function may set what it found.
within() {
  local tries=$1
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# ended PID: the process has ended.
ended() {
  ! kill -0 "$1" 2> /dev/null
}

# activate_by_click WINDOW: makes TALVINO's main window WINDOW the active one
# under wine, as a person's click does. Wine 10 takes the X focus that
# xdotool gives only from a window manager, and Xvfb has none; Qt 6.8's
# window does not make itself active when shown there (Windows activates
# it). The click lands on the progress bar, which does nothing on a click.
activate_by_click() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  # The stored layout is 169 pixels wide; the bar is at (8, 280), 153 x 17.
  xdotool mousemove --sync $((X + 84 * WIDTH / 169)) $((Y + 288 * WIDTH / 169)) click 1
}
