#!/usr/bin/env bash
# Edits in the program's window on a private X server with xdotool: a new
# window, ASCII and Chinese typed (xdotool sends the Chinese characters as
# key symbols, which reach the program through its input method), a word
# selected with the mouse and replaced, the replacement undone; then a
# screenshot of the screen. Usage: tests/xdo_editing.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:-build-asan}
out=${2:-editing.png}
source "$(dirname "$0")/xdo_start.sh"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool key --delay 150 ctrl+n
sleep 1
xdotool type --delay 120 "Hello from xdotool, typing into Mirvak."
xdotool key Return
xdotool type --delay 200 "中文输入也可以。"
xdotool key Return
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# The new window's first text row is at y 171 of the client area, which
# starts below the menu bar (25 pixels), "typing" begins near x 240 and
# "into" ends near x 360 (the layout of a 900 x 600 window at the first text
# size). With the I-beam tool (the second tool of the left toolbar) a drag
# selects "typing into", typing replaces it, and Ctrl+Z brings it back,
# selected.
bar=25
xdotool mousemove --window "$win" 16 $((bar + 96)) click 1
sleep 0.5
xdotool mousemove --window "$win" 244 $((bar + 171)) mousedown 1
for x in 280 320 362; do xdotool mousemove --window "$win" "$x" $((bar + 171)); sleep 0.2; done
xdotool mouseup 1
sleep 0.5
import -window root "${out%.png}-selected.png"
xdotool type --delay 120 "writing to"
sleep 0.5
import -window root "${out%.png}-replaced.png"
xdotool key ctrl+z
sleep 1
import -window root "$out"
