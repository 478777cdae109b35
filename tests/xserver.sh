#!/bin/sh
# Runs a command on an X server of its own: Xvfb, 1280x1024 in 24 bits,
# started with -displayfd so that the server itself takes a free display
# number and any number of these can start at once without a lock. The
# server ends with the command; the command's exit code is the script's.
# It runs with -noreset: by default an X server resets itself each time its
# last client leaves, and refuses connections meanwhile, and a test that
# ends one copy of the program and starts the next one (or connects itself)
# at that moment would fail.
# It runs with -r, without key repeat: xdotool holds a key down between its
# press and its release, and on a busy machine it may be kept from running
# longer than the repeat delay (660 ms), when the server would repeat the
# key ("untitled woords").
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "xserver.sh: Xvfb not found (package xvfb): running without an X server" >&2
  exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/mirvak-x.XXXXXX") || exit 1
mkfifo "$dir/ready" || exit 1
Xvfb -displayfd 3 -r -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/ready" >"$dir/log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT HUP
# The server writes its display number once it accepts connections; when it
# fails to start, the pipe ends empty.
read -r number <"$dir/ready" || number=""
if [ -z "$number" ]; then
  echo "xserver.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
# The program's output is also kept to be read after it ends: the leak checker's
# tracer can crash at the program's exit while a thread of GTK or GLib is
# ending at the same moment ("LeakSanitizer has encountered a fatal error",
# exit code 1). When that is the only word from the sanitizers and no test
# case failed, the 1 is the checker's, not the tests': it counts as 0, as it
# does for the programs the tests start themselves (MvTestExitCode).
# (through tee, so that it still shows as it comes).
mkfifo "$dir/outpipe" "$dir/errpipe" || exit 1
tee "$dir/out" <"$dir/outpipe" &
outtee=$!
tee "$dir/err" <"$dir/errpipe" >&2 &
errtee=$!
DISPLAY=":$number" "$@" >"$dir/outpipe" 2>"$dir/errpipe"
status=$?
wait "$outtee" "$errtee"
if [ "$status" = 1 ] && grep -q "LeakSanitizer has encountered a fatal error" "$dir/err" &&
  ! grep -q -e "ERROR: AddressSanitizer" -e "ERROR: LeakSanitizer" -e "runtime error:" "$dir/err" &&
  ! grep -q "^\[  FAILED  \]" "$dir/out" && grep -q "^\[  PASSED  \]" "$dir/out"; then
  echo "note: the leak checker crashed at the program's exit; its exit code 1 is the checker's" >&2
  status=0
fi
exit "$status"
