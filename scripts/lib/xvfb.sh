# The private virtual X display of the window scripts; sourced, not run.
#
#   xvfb_start NAME [XVFB-OPTION...]
#     starts Xvfb with a 1280x1024 screen of 24-bit colour, no TCP listener
#     and the given further options, waits until it accepts clients (up to
#     30 s, a slow machine may take several seconds) and exports DISPLAY.
#     Xvfb picks a free display number itself and writes it once it is
#     ready. Two servers that pick at the same moment can both take one
#     number (each may judge the other's half-written lock file stale), so
#     the start holds a lock that the window scripts share from the launch
#     until a client has been answered on the display. The server never
#     resets when its last client leaves (-noreset): a reset after that first
#     client would refuse a program that connects in the moment it takes. On
#     failure it says so, prefixed with NAME, and returns 1.
#   xvfb_stop
#     stops that Xvfb and removes its number file; the caller's EXIT trap
#     calls it. It does nothing when no Xvfb runs, so it may be called twice.
#   xvfb_wait_window TITLE [NOT-ID]
#     waits up to 15 s (a loaded machine can take some seconds to show a
#     window) for a visible window whose whole title matches the regular
#     expression TITLE and whose id is not NOT-ID; prints its id, or
#     returns 1.

xvfb_pid=""
xvfb_number_file=""

xvfb_start() {
  local name="$1"
  shift
  xvfb_number_file="$(mktemp)"
  exec 9>"${TMPDIR:-/tmp}/dapplex-xvfb-start.lock"
  flock 9
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 3>"$xvfb_number_file" 9>&- >/dev/null 2>&1 &
  xvfb_pid=$!
  local _ up=""
  for _ in $(seq 300); do
    if [ -s "$xvfb_number_file" ]; then
      DISPLAY=":$(tr -d '[:space:]' <"$xvfb_number_file")"
      export DISPLAY
      if xdpyinfo >/dev/null 2>&1; then
        up=1
        break
      fi
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  exec 9>&-
  if [ -z "$up" ]; then
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "$name: Xvfb did not come up" >&2
    else
      echo "$name: Xvfb could not be started" >&2
    fi
    return 1
  fi
}

xvfb_stop() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
  if [ -n "$xvfb_number_file" ]; then
    rm -f "$xvfb_number_file"
    xvfb_number_file=""
  fi
}

xvfb_wait_window() {
  local id _
  for _ in $(seq 150); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${2:-none}" | head -1)" || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
