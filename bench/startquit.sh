#!/usr/bin/env bash
# Start-up and quit of the program beside a plain GTK 3 window, side by side
# on one private X server (Xvfb):
#   bench/startquit.sh [BUILD_DIR [RUNS]]      (defaults: build, 20)
# BUILD_DIR is an optimised build with the benchmarks (-DMIRVAK_BENCH=ON),
# which makes bench_plain_gtk_window and bench_startquit_watch beside the
# program. Each round starts the plain window three ways (with a line of
# text, empty, and with a line of text and GDK's OpenGL switched off as the
# program switches it off) and the program, one after another, each timed by
# bench_startquit_watch: from the start to the X server's map of its window,
# and from Ctrl+Q (pressed SETTLE_MS after the map, default 1500) to the end
# of the process. One round first warms the caches and is not counted. The
# program runs with private folders that persist from round to round, as a
# user's do, on the data folder $MIRVAK_DATA (default BUILD_DIR/MirvakData).
# Prints min / median / max of each and the ratios of the medians. With
# MIRVAK_BEFORE naming another build of the program, that one runs in each
# round too (an older build, measured beside the new one). A brief run
# (MIRVAK_BENCH_BRIEF, as ctest runs it) has one round and no warming round:
# four starts, which only show that every part still works.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
brief=${MIRVAK_BENCH_BRIEF:+1}
runs=${2:-$([ -n "$brief" ] && echo 1 || echo 20)}
settle=${SETTLE_MS:-1500}
# A brief run only shows that every part works, on a machine that may be
# busy with other work: a first start of GTK there (its caches cold) has
# taken over 30 s, the watcher's own limit, so it waits far longer.
limit=$([ -n "$brief" ] && echo 600 || echo 30)
watch=$build/bench_startquit_watch
plain=$build/bench_plain_gtk_window
for p in "$watch" "$plain" "$build/mirvak"; do
  [ -x "$p" ] || { echo "startquit.sh: $p is missing (build with -DMIRVAK_BENCH=ON)" >&2; exit 1; }
done
export MIRVAK_DATA=${MIRVAK_DATA:-$build/MirvakData}
[ -d "$MIRVAK_DATA" ] || { echo "startquit.sh: no data folder $MIRVAK_DATA" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/startquit.XXXXXX")
mkfifo "$tmp/ready"
# -noreset: a server that resets when its last client leaves refuses the
# next start meanwhile
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/ready" >"$tmp/xlog" 2>&1 &
xs=$!
trap 'kill "$xs" 2>/dev/null; wait "$xs" 2>/dev/null; rm -rf "$tmp"' EXIT
read -r number <"$tmp/ready" || { echo "startquit.sh: Xvfb did not start" >&2; cat "$tmp/xlog" >&2; exit 1; }
export DISPLAY=:$number
export XDG_RUNTIME_DIR=$tmp/run XDG_CONFIG_HOME=$tmp/config XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

names=(plain empty nogl mirvak)
declare -A cmd=([plain]="$plain" [empty]="$plain --empty" [nogl]="env GDK_GL=disable $plain" [mirvak]="$build/mirvak")
if [ -n "${MIRVAK_BEFORE:-}" ]; then
  names+=(before)
  cmd[before]=$MIRVAK_BEFORE
fi
# One timed start and quit of $1; its "START QUIT" line goes to $tmp/$1.
measure() {
  local line
  # shellcheck disable=SC2086
  if ! line=$("$watch" --settle "$settle" --timeout "$limit" -- ${cmd[$1]} 2>>"$tmp/errors"); then
    echo "startquit.sh: $1 failed:" >&2
    cat "$tmp/errors" >&2
    exit 1
  fi
  [ "${2:-}" = warm ] || echo "$line" >>"$tmp/$1"
}
if [ -z "$brief" ]; then
  for n in "${names[@]}"; do measure "$n" warm; done
fi
for ((r = 0; r < runs; r++)); do
  for n in "${names[@]}"; do measure "$n"; done
done

# min median max of column $2 of file $1
stats() { cut -d' ' -f"$2" "$1" | sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%8.1f %8.1f %8.1f", v[1], m, v[NR]}'; }
median() { stats "$1" "$2" | awk '{print $2}'; }
echo "$runs rounds on display :$number, Ctrl+Q ${settle} ms after the map; times in ms"
printf '%-28s %8s %8s %8s   %8s %8s %8s\n' "" "start" "" "" "quit" "" ""
printf '%-28s %8s %8s %8s   %8s %8s %8s\n' "" min median max min median max
label() {
  case $1 in
  plain) echo "plain GTK window (a label)" ;;
  empty) echo "plain GTK window (empty)" ;;
  nogl) echo "plain, GDK_GL=disable" ;;
  before) echo "mirvak (MIRVAK_BEFORE)" ;;
  *) echo "mirvak" ;;
  esac
}
for n in "${names[@]}"; do
  printf '%-28s %s   %s\n' "$(label "$n")" "$(stats "$tmp/$n" 1)" "$(stats "$tmp/$n" 2)"
done
awk -v m="$(median "$tmp/mirvak" 1)" -v p="$(median "$tmp/plain" 1)" -v e="$(median "$tmp/empty" 1)" \
  -v g="$(median "$tmp/nogl" 1)" \
  'BEGIN {printf "start-up, median: mirvak / plain (a label) = %.2f, / plain (empty) = %.2f, / plain with GDK_GL=disable = %.2f\n", m / p, m / e, m / g}'
awk -v m="$(median "$tmp/mirvak" 2)" -v p="$(median "$tmp/plain" 2)" \
  'BEGIN {printf "quit, median: mirvak %.1f ms, plain %.1f ms\n", m, p}'
if [ -n "${MIRVAK_BEFORE:-}" ]; then
  awk -v m="$(median "$tmp/before" 1)" -v p="$(median "$tmp/plain" 1)" -v q="$(median "$tmp/before" 2)" \
    'BEGIN {printf "MIRVAK_BEFORE: start-up / plain (a label) = %.2f, quit median %.1f ms\n", m / p, q}'
fi
