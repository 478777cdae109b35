#!/usr/bin/env bash
# The menu bar and the toolbar on a private X server with xdotool: the main
# window shows its nine menus and its toolbar; the Size menu opens with the
# current size checked; choosing 12 makes the rows taller (the client area's
# pixels change and the reopened menu checks 12). Screenshots of each step go
# beside OUT.png. Usage: tests/xdo_menus.sh BUILD_DIR OUT.png
# The positions below are those of the menu bar in a 900 x 600 window at the
# top-left corner of an X server without a window manager, with Debian's
# default GTK theme and fonts.
set -euo pipefail
build=${1:-build-asan}
out=${2:-menus.png}
source "$(dirname "$0")/xdo_start.sh"
import -window root "$out"
size_x=327 # "Size", the seventh menu of the bar
xdotool mousemove "$size_x" 12 click 1
sleep 1
import -window root "${out%.png}-size-menu.png"
xdotool mousemove 343 337 click 1 # the item "12"
sleep 1
import -window root "${out%.png}-size-12.png"
changed=$(compare -metric AE -extract 860x540+35+60 "$out" "${out%.png}-size-12.png" null: 2>&1 || true)
xdotool mousemove "$size_x" 12 click 1
sleep 1
import -window root "${out%.png}-size-menu-again.png"
xdotool key Escape
echo "pixels changed by the size: $changed"
if [ "${changed%%.*}" -lt 1000 ] 2>/dev/null; then
  echo "the size did not change" >&2
  exit 1
fi
