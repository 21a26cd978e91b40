#!/usr/bin/env bash
# The real program on a virtual X display without a window manager: its window is found by
# caption, its icon and its place and size are checked, screenshots show the command strip at
# the right edge (also after a resize), the keyboard alone loads a picture and flips it (Enter
# on the focused "Load", a path typed into the chooser, Tab to "Horz. Flip", Enter), and
# closing the window ends the program with status 0.
# Usage: window.sh PROGRAM CLOSE_WINDOW_TOOL
set -euo pipefail

source "$(dirname "$0")/x11-session.sh"

start_program
window=$(find_window '^Main Form$')

geometry() {
  xwininfo -id "$window" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Number of distinct colours in a rectangle of the last screenshot.
colours() {
  convert "$work/screen.png" -crop "$3x$4+$1+$2" +repage -unique-colors -format '%w' info:
}

# Checks, on a screenshot, the strip of commands at the right edge of a window at x, y of
# width w and height h: a plain face between the buttons, drawn buttons at their places, the
# bevels on either side of the strip's left edge.
strip_shown() {
  local x=$1 y=$2 w=$3 h=$4
  local left=$((x + w - 88))
  import -window root "$work/screen.png"
  [ "$(colours $((left + 8)) $((y + 48)) 75 40)" = 1 ] || return 1
  local top
  for top in 16 96 128 160; do
    [ "$(colours $((left + 8)) $((y + top)) 75 25)" -gt 3 ] || return 1
  done
  [ "$(colours $((left + 8)) $((y + 400)) 73 33)" -gt 3 ] || return 1
  [ "$(colours "$left" $((y + 2)) 1 $((h - 4)))" = 1 ] || return 1
  [ "$(colours $((left - 1)) $((y + 2)) 1 $((h - 4)))" = 1 ] || return 1
  [ "$(colours $((left - 1)) $((y + 2)) 2 $((h - 4)))" = 2 ] || return 1
}

wait_for_strip() {
  for _ in $(seq 60); do
    strip_shown "$@" && return 0
    sleep 0.05
  done
  fail "no command strip at the right edge of $*"
}

# The window carries the application's icon, as the desktop menu shows it. grep reads all of
# xprop's drawing of the icons: with -q it would stop at the match, and xprop, cut off while
# still writing the larger sizes, would fail the pipeline.
has_icon() {
  xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep 'Icon (48 x 48)' >/dev/null
}
for _ in $(seq 300); do
  has_icon && break
  sleep 0.05
done
has_icon || fail "the window shows no 48 x 48 icon"
xprop -id "$window" WM_CLASS | grep -q '"flipside"' || fail "WM_CLASS does not name flipside"

read -r x y w h <<<"$(geometry)"
[ "$x $y $w $h" = "192 107 688 453" ] || fail "window at $x,$y size ${w}x$h, not 192,107 688x453"
wait_for_strip "$x" "$y" "$w" "$h"

# The colour of one pixel of the last screenshot, as ImageMagick names it.
pixel() {
  convert "$work/screen.png" -format "%[pixel:p{$1,$2}]" info:
}

# Waits until the picture's top-left and bottom-left corners (inside Image1, one pixel into
# Panel2) show the colours given.
wait_for_picture() {
  local top=$1 bottom=$2 got=
  for _ in $(seq 300); do
    import -window root "$work/screen.png"
    got="$(pixel $((x + 3)) $((y + 3))) $(pixel $((x + 3)) $((y + 58)))"
    [ "$got" = "$top $bottom" ] && return 0
    sleep 0.05
  done
  cp "$work/screen.png" "${TMPDIR:-/tmp}/flipside-e2e-failed.png"
  fail "the picture's corners show $got, not $top $bottom"
}

# A picture whose top half is red and bottom half blue.
convert -size 40x30 xc:red xc:blue -append "BMP3:$work/halves.bmp"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Return # "Load" has the focus when the window opens
chooser=
for _ in $(seq 300); do
  chooser=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n 1 || true)
  [ -n "$chooser" ] && break
  sleep 0.05
done
[ -n "$chooser" ] || fail "Enter on the focused Load button opened no chooser"
xdotool windowfocus --sync "$chooser"
xdotool type --delay 20 "$work/halves.bmp"
xdotool key --clearmodifiers Return # Open, also while the completion list shows
wait_for_picture srgb\(255,0,0\) srgb\(0,0,255\)
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Tab Tab Return
wait_for_picture srgb\(0,0,255\) srgb\(255,0,0\)

xdotool windowsize "$window" 900 600
for _ in $(seq 300); do
  read -r x y w h <<<"$(geometry)"
  [ "$w $h" = "900 600" ] && break
  sleep 0.05
done
[ "$w $h" = "900 600" ] || fail "the window did not take the size 900x600 (it is ${w}x$h)"
wait_for_strip "$x" "$y" "$w" "$h"

close_and_expect_success "$window"
echo "window.sh: window found, placed, drawn, driven by the keyboard and closed; exit status 0"
