#!/usr/bin/env bash
# The real program on Qt's Wayland platform, under a headless Weston: its window is mapped with
# its caption and application id, and closing it (as the compositor's close button does) ends
# the program with status 0. Where no compositor can start, the test says why and skips.
# Usage: wayland.sh PROGRAM WINDOW_CONTROL_MODULE|none
set -euo pipefail

program=$1
module=$2
readonly skip=77

work=$(mktemp -d)
weston_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
skip_test() {
  echo "wayland.sh: skipped: $*"
  exit $skip
}
fail() {
  echo "wayland.sh: $*" >&2
  [ -s "$work/stderr" ] && sed 's/^/  program: /' "$work/stderr" >&2
  [ -s "$work/weston.log" ] && sed 's/^/  weston: /' "$work/weston.log" >&2
  exit 1
}

command -v weston >/dev/null || skip_test "weston is not installed (script/bootstrap installs it)"
[ "$module" != none ] && [ -f "$module" ] ||
  skip_test "the window-control module for Weston was not built (libweston's development files are missing)"

# Weston looks for a module given by a relative path in its own folder.
module=$(realpath "$module")
# Weston 12 and later name their backends without the file name.
major=$( (weston --version 2>/dev/null || true) | sed -n 's/^weston \([0-9]*\).*/\1/p')
backend=headless-backend.so
[ -n "$major" ] && [ "$major" -ge 12 ] && backend=headless

# The caller's display settings must not leak into a Wayland run.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=flipside-e2e
weston --backend="$backend" --socket="$socket" --idle-time=0 --no-config \
  --modules="$module" --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 600); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && grep -q 'window control: ready' "$work/weston.log" \
    2>/dev/null && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.05
done
if ! kill -0 "$weston_pid" 2>/dev/null || [ ! -S "$XDG_RUNTIME_DIR/$socket" ] ||
  ! grep -q 'window control: ready' "$work/weston.log"; then
  grep -qs "Failed to load module: $module" "$work/weston.log" && fail "Weston could not load $module"
  [ -s "$work/weston.log" ] && sed 's/^/  weston: /' "$work/weston.log"
  skip_test "the headless compositor did not start"
fi

# A headless compositor has no seat, and Qt's text-input code needs one.
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_IM_MODULE=none "$program" 2>"$work/stderr" &
pid=$!

# Asks the compositor's module to log the windows it shows; true once the program's is there.
window_shown() {
  kill -USR2 "$weston_pid"
  sleep 0.05
  grep -q "window control: shown 'Main Form' of org.flipside.Flipside" "$work/weston.log"
}
shown=false
for _ in $(seq 600); do
  if window_shown; then
    shown=true
    break
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window was mapped"
done
$shown || fail "no window captioned 'Main Form' of org.flipside.Flipside was mapped"

# Asked again every few seconds: on a loaded machine the first request may reach the program
# before it is ready to take it.
for attempt in $(seq 600); do
  [ $((attempt % 40)) = 1 ] && kill -USR1 "$weston_pid"
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs after its window was asked to close"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "wayland.sh: window mapped on Wayland and closed; exit status 0"
