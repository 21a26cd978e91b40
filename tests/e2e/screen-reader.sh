#!/usr/bin/env bash
# The real program as a screen-reader user meets it, on a virtual X display with openbox and
# Orca: eight loads by the keyboard alone (Enter on "Load", a name typed into the chooser,
# Enter) each give the focus back to "Load" in the active main window, as X and AT-SPI tell it,
# and Orca says "Load" and then the new picture's size; a file that is no bitmap brings the
# error box, which Orca reads, and after its OK the focus is on "Load" again and nothing else
# is said; Space on "Rotate" makes Orca say the turned picture's size. Skips where Orca or
# the rest of the desktop is not installed.
# Usage: screen-reader.sh PROGRAM CLOSE_WINDOW_TOOL
set -euo pipefail

source "$(dirname "$0")/desktop-session.sh"

readonly loads=8
start_window_manager
start_screen_reader
convert -size 127x64 xc:red "BMP3:$work/wide.bmp"
printf 'not a picture\n' >"$work/note.bmp"
# The chooser opens in the program's working folder, so a bare name finds the files.
cd "$work"
start_program
window=$(find_window '^Main Form$')
wait_until_said 'Load push button'

# Waits until no visible window has the caption.
wait_until_closed() {
  for _ in $(seq 300); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null || true)" ] && return 0
    sleep 0.05
  done
  fail "the window captioned '$1' did not close"
}

# Enter on the focused "Load", the name typed into the chooser (its completion list shows)
# once Orca has said that the chooser is open, Enter.
load_by_keyboard() {
  local mark
  mark=$(said_lines)
  xdotool key --clearmodifiers Return
  find_window '^Open$' >/dev/null
  wait_until_said 'Open dialog' "$mark"
  xdotool type --delay 30 "$1"
  xdotool key --clearmodifiers Return
  wait_until_closed '^Open$'
}

# Waits until the main window is active and "Load" has the focus, by the window manager's
# account and by what AT-SPI reports.
expect_focus_on_load() {
  local report=
  for _ in $(seq 100); do
    report=$(focus_report)
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$window" ] &&
      [ "$report" = 'Main Form|push button|Load' ] && return 0
    sleep 0.1
  done
  fail "$1: the focus is not on Load in the active main window (active window:" \
    "$(xdotool getactivewindow 2>/dev/null || echo none), main window $window; AT-SPI: $report)"
}

# The number of the first line after the first `after` lines of speech that contains the text.
said_at() {
  tail -n +$(($2 + 1)) "$spoken" | grep -nF -m 1 -- "$1" | cut -d: -f1
}

for run in $(seq "$loads"); do
  mark=$(said_lines)
  load_by_keyboard wide.bmp
  expect_focus_on_load "load $run of $loads"
  wait_until_said 'Load push button' "$mark"
  wait_until_said '127 × 64 pixels' "$mark"
  # The size follows the focus, which would otherwise cut it short.
  [ "$(said_at 'Load push button' "$mark")" -lt "$(said_at '127 × 64 pixels' "$mark")" ] ||
    fail "load $run of $loads: the picture's size was said before the focus on Load:
$(tail -n +$((mark + 1)) "$spoken" | sed 's/^/  /')"
done

mark=$(said_lines)
load_by_keyboard note.bmp
find_window '^Error$' >/dev/null
wait_until_said 'You can only load Bitmaps (*.BMP) files' "$mark"
xdotool key --clearmodifiers Return
wait_until_closed '^Error$'
expect_focus_on_load 'after the error box'
wait_until_said 'Load push button' "$mark"
# What Orca says for the next key shows that it has presented everything before it.
xdotool key --clearmodifiers Tab
wait_until_said 'Vert. Flip push button' "$mark"
after_box=$(tail -n +$((mark + 1)) "$spoken" | head -n "$(said_at 'Vert. Flip push button' "$mark")")
! grep -qF 'pixels' <<<"$after_box" ||
  fail "a failed load was followed by a picture's description:
$(sed 's/^/  /' <<<"$after_box")"

xdotool key --clearmodifiers Tab Tab
wait_until_said 'Rotate push button' "$mark"
mark=$(said_lines)
xdotool key --clearmodifiers space
wait_until_said '64 × 127 pixels' "$mark"

close_and_expect_success "$window"
echo "screen-reader.sh: $loads loads by keyboard gave the focus back to Load and were spoken;" \
  "the error box was read alone; Rotate was spoken"
