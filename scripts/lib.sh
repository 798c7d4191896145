# Sourced by the scripts: what they share.
#
# jobs:            parallel compile jobs, TALVINO_JOBS or every core;
# background_nice: the nice level of the builds that run beside others (the
#                  Qt for mingw, the Windows programs), TALVINO_NICE or 10,
#                  so that the Linux builds in front keep their pace.
jobs=${TALVINO_JOBS:-$(nproc)}
background_nice=${TALVINO_NICE:-10}

# log MESSAGE...: one line of progress, "[SCRIPT] MESSAGE", SCRIPT being the
# name of the script that runs.
log() {
  printf '[%s] %s\n' "$(basename "$0" .sh)" "$*"
}

# show_failure LOG STATUS: the end of the log of a step that failed, on
# standard error.
show_failure() {
  tail -40 "$1" >&2
  echo "(failed with status $2; whole log: $1)" >&2
}

# run_logged LOG COMMAND...: runs COMMAND with its output appended to LOG;
# when it fails, shows the end of LOG and returns its status.
run_logged() {
  local log=$1 status=0
  shift
  "$@" >> "$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || show_failure "$log" "$status"
  return "$status"
}
