#!/usr/bin/env bash
# The real program on a virtual X display loads, through its file chooser, a file of a few KB
# whose headers declare a 65537 x 65537 1-bit picture (palette index 0 white) and whose pixel
# data stops short: the name is typed, the preview shows the white thumbnail, "Open" loads
# it, and the picture area is drawn white; all the while the process stays small.
# Usage: large-picture.sh PROGRAM CLOSE_WINDOW_TOOL
set -euo pipefail

peak_limit_kib=$((200 * 1024))
source "$(dirname "$0")/x11-session.sh"

# Little-endian fields as bytes.
le() {
  local value=$1 bytes=$2 i
  for ((i = 0; i < bytes; i++)); do
    printf "\\x$(printf %02x $(((value >> (8 * i)) & 255)))"
  done
}

side=65537
picture="$work/huge.bmp"
{
  printf 'BM'
  le $((14 + 40 + 8 + 4096)) 4 # file size as declared: what is there
  le 0 4
  le $((14 + 40 + 8)) 4 # pixel data offset
  le 40 4
  le "$side" 4
  le "$side" 4
  le 1 2
  le 1 2 # bits per pixel
  le 0 4 # uncompressed
  le 0 4
  le 2835 4
  le 2835 4
  le 2 4 # colours used
  le 0 4
  le 0xFFFFFF 4 # index 0: white
  le 0 4        # index 1: black
  head -c 4096 /dev/zero
} >"$picture"

start_program

# Kilobytes of the process's peak resident size so far.
peak_kib() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
}

# White pixels in the last screenshot, within the rectangle given (x y w h).
white_pixels() {
  convert "$work/screen.png" -crop "$3x$4+$1+$2" +repage -fill black +opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}

window=$(find_window '^Main Form$')
read -r x y <<<"$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF }
  /Absolute upper-left Y/ { y = $NF } END { print x, y }')"

# "Load" lies at 8,16 in the command strip, which starts 88 pixels from the right edge.
xdotool mousemove $((x + 600 + 8 + 37)) $((y + 16 + 12)) click 1
dialog=$(find_window '^Open$')
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
sleep 0.3
read -r dx dy dw dh <<<"$(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ { x = $NF }
  /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
  END { print x, y, w, h }')"
import -window root "$work/screen.png"
white_before=$(white_pixels "$dx" "$dy" "$dw" "$dh")

# Typed as a user does; the preview follows the name.
xdotool type --delay 20 "$picture"
shown=
for _ in $(seq 60); do
  import -window root "$work/screen.png"
  white_after=$(white_pixels "$dx" "$dy" "$dw" "$dh")
  # The thumbnail: a white square of nearly the pane's 200 x 200 pixels.
  if [ $((white_after - white_before)) -gt 30000 ]; then
    shown=1
    break
  fi
  sleep 0.1
done
[ -n "$shown" ] || fail "the preview showed no white thumbnail ($white_before white pixels before typing, $white_after after)"
xdotool key Return

# The picture area, inside Panel2's bevel, turns white.
drawn=
for _ in $(seq 300); do
  if ! xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1; then
    import -window root "$work/screen.png"
    if [ "$(white_pixels $((x + 1)) $((y + 1)) 598 451)" = $((598 * 451)) ]; then
      drawn=1
      break
    fi
  fi
  sleep 0.1
done
[ -n "$drawn" ] || fail "the picture area is not white after Open"

peak=$(peak_kib)
[ "$peak" -lt "$peak_limit_kib" ] ||
  fail "the process peaked at $((peak / 1024)) MiB resident, over $((peak_limit_kib / 1024)) MiB"

close_and_expect_success "$window"
echo "large-picture.sh: ${side} x ${side} 1-bit file previewed, loaded and drawn white; peak resident size $((peak / 1024)) MiB"
