# Sourced by the measuring scripts: starts a private X server for them
# ($DISPLAY set, $xs its process) and ends it and removes $tmp on exit.
tmp=$(mktemp -d)
disp=:$((300 + RANDOM % 400))
# -r: no key repeat, which a key of xdotool's held down on a busy machine would get
Xvfb "$disp" -r -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xs=$!
trap 'kill "$xs" 2>/dev/null; rm -rf "$tmp"' EXIT
export DISPLAY=$disp
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
# Ends program $1 as a session end does (SIGTERM), and for good after 30 s.
end_program() {
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
