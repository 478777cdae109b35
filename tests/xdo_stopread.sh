#!/usr/bin/env bash
# Measures how long Stop takes during "Reading...": the program is started
# RUNS times (default 5) on a private X server with a 200 MB UTF-8 file; once
# its progress dialog shows, Esc is pressed (xdotool) and the time until the
# dialog is gone (the job over, the worker joined) is printed. A run whose
# dialog is still there after 60 s counts as not stopped.
#   usage: tests/xdo_stopread.sh [BUILD_DIR or path of a mirvak program] [RUNS]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-build}
[ -x "$prog" ] && [ ! -d "$prog" ] || prog=$here/$prog/mirvak
runs=${2:-5}
[ -x "$prog" ] || { echo "no program at $prog" >&2; exit 100; }
. "$here/tests/xdo_xvfb.sh"
export MIRVAK_DATA=${MIRVAK_DATA:-$(dirname "$prog")/MirvakData}
# 200 MB of a line of Chinese and English, as a Mirvak document (read as UTF-8)
line='中文的一行，and English too: the reader takes it in 64 KB steps.'
yes "$line" | head -c $((200 << 20)) > "$tmp/huge.mirvak"
stopped=0
for run in $(seq "$runs"); do
  d=$tmp/run$run
  mkdir -p "$d"
  XDG_RUNTIME_DIR=$d XDG_CONFIG_HOME=$d/config XDG_STATE_HOME=$d/state "$prog" "$tmp/huge.mirvak" >"$d/out" 2>&1 &
  app=$!
  dlg=
  for _ in $(seq 1200); do
    dlg=$(xdotool search --all --onlyvisible --pid "$app" --name "Mirvak Dialog" 2>/dev/null | head -1)
    [ -n "$dlg" ] && break
    sleep 0.05
  done
  if [ -z "$dlg" ]; then
    echo "run $run: no progress dialog came"
  else
    t0=$(date +%s%N)
    xdotool key Escape 2>/dev/null # to the window with the focus, as a user's key goes
    gone=no
    for _ in $(seq 6000); do
      xdotool search --all --onlyvisible --pid "$app" --name "Mirvak Dialog" >/dev/null 2>&1 || { gone=yes; break; }
      sleep 0.01
    done
    t1=$(date +%s%N)
    if [ "$gone" = yes ]; then
      stopped=$((stopped + 1))
      echo "run $run: Esc to the end of the job: $(((t1 - t0) / 1000000)) ms"
    else
      echo "run $run: not stopped after 60 s"
    fi
  fi
  end_program "$app"
done
echo "$stopped of $runs runs stopped"
