#!/usr/bin/env bash
# Edits in the program's window on a private X server with xdotool: a new
# window, ASCII and Chinese typed (xdotool sends the Chinese characters as
# key symbols, which reach the program through its input method), a word
# selected with the mouse and replaced, the replacement undone; then a
# screenshot of the screen. Usage: tests/xdo_editing.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:-build-asan}
out=${2:-editing.png}
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'kill "$app" "$xs" 2>/dev/null || true; rm -rf "$tmp"' EXIT
disp=:$((90 + RANDOM % 100))
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xs=$!
export DISPLAY=$disp
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export MIRVAK_DATA=${MIRVAK_DATA:-$here/$build/MirvakData}
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp/config XDG_STATE_HOME=$tmp/state
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
"$here/$build/mirvak" >"$tmp/out" 2>&1 &
app=$!
win=$(xdotool search --sync --onlyvisible --name "Mirvak" | head -1)
xdotool windowmove --sync "$win" 0 0 windowsize --sync "$win" 900 600
sleep 3 # the start-up ticks
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool key --delay 150 ctrl+n
sleep 1
xdotool type --delay 120 "Hello from xdotool, typing into Mirvak."
xdotool key Return
xdotool type --delay 200 "中文输入也可以。"
xdotool key Return
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# The new window's first text row is at y 171 of the client area, "typing"
# begins near x 240 and "into" ends near x 360 (the layout of a 900 x 600
# window at the first text size). A drag selects "typing into", typing
# replaces it, and Ctrl+Z brings it back, selected.
xdotool mousemove --window "$win" 244 171 mousedown 1
for x in 280 320 362; do xdotool mousemove --window "$win" "$x" 171; sleep 0.2; done
xdotool mouseup 1
sleep 0.5
import -window root "${out%.png}-selected.png"
xdotool type --delay 120 "writing to"
sleep 0.5
import -window root "${out%.png}-replaced.png"
xdotool key ctrl+z
sleep 1
import -window root "$out"
