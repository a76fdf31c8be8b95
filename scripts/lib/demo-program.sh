# The real program on the demo content, in an environment of its own, for
# the window scripts; sourced after xvfb.sh, not run.
#
#   demo_program_start NAME BIN WORK
#     points the registry, the data folders and the runtime folder into the
#     folder WORK, installs the demo game there, starts a private Xvfb
#     (xvfb_start NAME) and on it the program of the folder BIN with Qt's
#     xcb platform, its output in WORK/program.log, and sets app_pid. On
#     failure it returns 1. The caller's EXIT trap ends the program and
#     calls xvfb_stop.

app_pid=""

demo_program_start() {
  local name="$1" bin="$2" work="$3"
  export DAPPLEX_REGISTRY_DIR="$work/registry" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  "$bin/dapplex-demo" --install >/dev/null || return 1
  xvfb_start "$name" || return 1
  QT_QPA_PLATFORM=xcb "$bin/brantel-dapplex" >"$work/program.log" 2>&1 &
  app_pid=$!
}
