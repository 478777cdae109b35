#!/usr/bin/env bash
# Starts the program RUNS times (default 50) on a private X server and has
# another client take its main window away at a random moment from 0 to
# 500 ms after the window maps: every other run destroys the window
# (xdotool windowclose, an XDestroyWindow), the rest kill the program's X
# connection (xdotool windowkill, an XKillClient). Every run must end with
# status 0 and leave its options file. Prints one line per run and a summary;
# the exit status is the number of failed runs (at most 100).
#   usage: tests/xdo_killwin.sh [BUILD_DIR] [RUNS]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
runs=${2:-50}
[ -x "$here/$build/mirvak" ] || { echo "no program at $here/$build/mirvak" >&2; exit 100; }
. "$here/tests/xdo_xvfb.sh"
export MIRVAK_DATA=${MIRVAK_DATA:-$here/$build/MirvakData}
failed=0
for run in $(seq "$runs"); do
  d=$tmp/run$run
  mkdir -p "$d"
  XDG_RUNTIME_DIR=$d XDG_CONFIG_HOME=$d/config XDG_STATE_HOME=$d/state \
    "$here/$build/mirvak" >"$d/out" 2>&1 &
  app=$!
  # the window of this run's process, once it is mapped
  win=
  for _ in $(seq 600); do
    win=$(xdotool search --all --onlyvisible --pid "$app" --name "Mirvak" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  delay=$((RANDOM % 501))
  how=windowclose
  [ $((run % 2)) -eq 0 ] && how=windowkill
  if [ -n "$win" ]; then
    sleep "$(printf '0.%03d' "$delay")"
    xdotool "$how" "$win" 2>/dev/null
  fi
  # the program ends by itself; one that is still there after 60 s has hung
  for _ in $(seq 600); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && kill -KILL "$app"
  wait "$app"
  status=$?
  opts=no
  [ -s "$d/config/mirvak/options.mirvak" ] && opts=yes
  verdict=ok
  if [ -z "$win" ] || [ "$status" -ne 0 ] || [ "$opts" != yes ]; then
    verdict=FAILED
    failed=$((failed + 1))
  fi
  echo "run $run: $how after ${delay} ms: status $status, options $opts: $verdict"
  [ "$verdict" = ok ] || grep -v "^    #[1-9][0-9]" "$d/out" | head -20 | sed "s/^/    /"
done
echo "$((runs - failed)) of $runs runs ended with status 0 and wrote their options"
[ "$failed" -gt 100 ] && failed=100
exit "$failed"
