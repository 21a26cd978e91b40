# Sourced by the end-to-end scripts that run the real program on a virtual X display without
# a window manager. Their arguments are PROGRAM CLOSE_WINDOW_TOOL; this file starts a virtual
# X display of the script's own, gives it a work folder, and the means to start the program,
# find its windows, fail with what the program said, and close the main window (or wait for the
# program to end) expecting status 0. Processes a script starts beside the program go in
# `helpers`, ended on the way out.

program=$1
close_window=$2
script_name=$(basename "$0")
work=$(mktemp -d)
pid=
helpers=()
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  local helper
  for helper in "${helpers[@]}"; do
    kill "$helper" 2>/dev/null || true
  done
  # They may still be writing into the work folder, which FLIPSIDE_E2E_KEEP=1 keeps.
  for helper in "${helpers[@]}"; do
    for _ in $(seq 100); do
      kill -0 "$helper" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$helper" 2>/dev/null || true
  done
  if [ -n "${FLIPSIDE_E2E_KEEP:-}" ]; then
    echo "$script_name: the work folder is kept in $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# The X server picks a free display number itself and says which (xvfb-run guesses one, so two
# runs started together may share a display and see each other's windows). A server that
# answers and then ends at once (a program then found no display, once, while other runs'
# servers were ending) is started again.
start_display() {
  local attempt
  for attempt in 1 2 3; do
    try_display && return 0
    echo "$script_name: Xvfb on ${DISPLAY:-no display} ended at once (attempt $attempt):" \
      "$(cat "$work/xvfb.log")" >&2
  done
  exit 1
}

try_display() {
  local number="$work/display"
  rm -f "$number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" 2>"$work/xvfb.log" &
  local server=$!
  helpers+=("$server")
  for _ in $(seq 200); do
    [ -s "$number" ] && break
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.05
  done
  [ -s "$number" ] || { echo "$script_name: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$number")"
  unset XAUTHORITY
  # On a loaded machine a client may connect before the server takes connections.
  for _ in $(seq 200); do
    if xprop -root >/dev/null 2>&1; then
      sleep 0.2
      kill -0 "$server" 2>/dev/null && xprop -root >/dev/null 2>&1 && return 0
      return 1
    fi
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.05
  done
  echo "$script_name: Xvfb on $DISPLAY takes no connection: $(cat "$work/xvfb.log")" >&2
  exit 1
}
start_display

# Reports a failure with the program's messages, what a script's more_failure_details says
# and, where one was taken, keeps the last screenshot ($work/screen.png).
fail() {
  echo "$script_name: $*" >&2
  [ -s "$work/stderr" ] && sed 's/^/  program: /' "$work/stderr" >&2
  if declare -F more_failure_details >/dev/null; then
    more_failure_details >&2
  fi
  if [ -f "$work/screen.png" ]; then
    local kept="${TMPDIR:-/tmp}/flipside-${script_name%.sh}-failed.png"
    cp "$work/screen.png" "$kept" && echo "  screenshot kept in $kept" >&2
  fi
  exit 1
}

# Starts the program; Qt's offscreen or Wayland settings from the caller must not leak into
# an X11 run. A program that could not connect to a display that answered just before (once,
# in a sanitizer run while other runs' servers started and ended) is started again on a new
# display.
start_program() {
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  local attempt
  for attempt in 1 2 3; do
    "$program" 2>"$work/stderr" &
    pid=$!
    connected && return 0
    echo "$script_name: the program could not connect to $DISPLAY (attempt $attempt):" \
      "$(cat "$work/stderr")" >&2
    start_display
  done
  fail "the program could connect to no display"
}

# Waits until the program has a window of its own on the display, or has ended; false only
# where it ended for want of a display.
connected() {
  for _ in $(seq 600); do
    xdotool search --pid "$pid" >/dev/null 2>&1 && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      grep -q 'could not connect to display' "$work/stderr" || return 0
      wait "$pid" || true
      pid=
      return 1
    fi
    sleep 0.05
  done
  return 0
}

# The id of the first visible window whose caption matches the pattern, waited for.
find_window() {
  local name=$1 found=
  for _ in $(seq 600); do
    found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before a window captioned '$name' opened"
    sleep 0.05
  done
  [ -n "$found" ] || fail "no window captioned '$name' appeared"
  echo "$found"
}

# Waits for the program to end, after what the argument says, and expects status 0.
expect_exit_after() {
  local status=0
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "the program still runs after $1"
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || fail "the program ended with status $status after $1"
}

# Closes the window as a window manager's close button does and expects the program to end
# with status 0.
close_and_expect_success() {
  "$close_window" "$1"
  expect_exit_after "its window was closed"
}
