#!/usr/bin/env bash
# The real program's standard keys on a virtual X display without a window manager: the open
# key (Ctrl+O) opens the chooser, where the open, quit and close keys do not reach the window;
# the close key (Ctrl+W) and the quit key (Ctrl+Q) each end the program with status 0.
# Usage: shortcuts.sh PROGRAM CLOSE_WINDOW_TOOL
set -euo pipefail

source "$(dirname "$0")/x11-session.sh"

# The first visible window captioned `name`, or nothing.
shown() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true
}

start_program
window=$(find_window '^Main Form$')
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+o
chooser=$(find_window '^Open$')
xdotool windowfocus --sync "$chooser"
xdotool key --clearmodifiers ctrl+w ctrl+q ctrl+o
sleep 0.5
[ -n "$(shown '^Main Form$')" ] || fail "a key in the chooser closed the window"
[ "$(shown '^Open$')" = "$chooser" ] || fail "a key in the chooser closed it or opened another"
xdotool key --clearmodifiers Escape
for _ in $(seq 300); do
  [ -z "$(shown '^Open$')" ] && break
  sleep 0.05
done
[ -z "$(shown '^Open$')" ] || fail "Escape did not close the chooser"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+w
expect_exit_after "Ctrl+W"

start_program
window=$(find_window '^Main Form$')
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
expect_exit_after "Ctrl+Q"
echo "shortcuts.sh: Ctrl+O opened the chooser, keys there stayed there, Ctrl+W and Ctrl+Q ended the program"
