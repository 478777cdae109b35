# Sourced by the xdotool scripts: starts a private X server and the program
# from BUILD_DIR ($build) on it with private folders, and waits for its main
# window ($win). The trap ends both and removes the folders.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d)
trap 'kill "$app" "$xs" 2>/dev/null || true; rm -rf "$tmp"' EXIT
disp=:$((90 + RANDOM % 100))
# -r: no key repeat, which a key of xdotool's held down on a busy machine would get
Xvfb "$disp" -r -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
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
