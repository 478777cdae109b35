#!/usr/bin/env bash
# Stop during a save, as a user does it: the program is started RUNS times
# (default 5) on a private X server with a large document (MB
# megabytes, default 120); once it is read, a character is typed at its start
# (editing switched on) and Ctrl+S pressed; when the "Saving..." progress dialog shows, Esc is
# pressed (xdotool) and the time until the dialog is gone is printed. Then
# it checks what the user must find: the file on disk as it was, byte for
# byte, no temporary and no backup beside it, and the window's caption still
# marked unsaved (the same pixels); a second Ctrl+S, left alone, then writes
# the typed text and changes the caption.
#   usage: tests/xdo_stopsave.sh [BUILD_DIR or path of a mirvak program] [RUNS] [MB]
# Prints a line per run and "N of RUNS runs sound"; exits 1 unless all are.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-build}
[ -x "$prog" ] && [ ! -d "$prog" ] || prog=$here/$prog/mirvak
runs=${2:-5}
mb=${3:-120}
[ -x "$prog" ] || { echo "no program at $prog" >&2; exit 100; }
. "$here/tests/xdo_xvfb.sh"
export MIRVAK_DATA=${MIRVAK_DATA:-$(dirname "$prog")/MirvakData}
line='中文的一行，and English too: a long document saved and stopped.'
yes "$line" | head -c $((mb << 20)) > "$tmp/original.mirvak"

dialogs() { xdotool search --all --onlyvisible --pid "$1" --name "Mirvak Dialog" 2>/dev/null; }
# Waits up to $2 tenths of a second (times the patience factor) for the
# main window of process $1 to have a title containing $3; prints the window.
window_titled() {
  local n=$(($2 * ${MIRVAK_TEST_PATIENCE:-6}))
  for _ in $(seq "$n"); do
    w=$(xdotool search --all --onlyvisible --pid "$1" --name "$3" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits until process $1 shows no dialog for half a second (a read or a
# save over); fails after $2 tenths of a second times the patience factor.
no_dialog() {
  local n=$(($2 * ${MIRVAK_TEST_PATIENCE:-6})) quiet=0
  for _ in $(seq "$n"); do
    if [ -z "$(dialogs "$1")" ]; then
      quiet=$((quiet + 1))
      [ "$quiet" -ge 5 ] && return 0
    else
      quiet=0
    fi
    sleep 0.1
  done
  return 1
}

sound=0
for run in $(seq "$runs"); do
  d=$tmp/run$run
  mkdir -p "$d/doc"
  doc=$d/doc/long.mirvak
  cp "$tmp/original.mirvak" "$doc"
  XDG_RUNTIME_DIR=$d XDG_CONFIG_HOME=$d/config XDG_STATE_HOME=$d/state "$prog" "$doc" >"$d/out" 2>&1 &
  app=$!
  verdict=""
  win=$(window_titled "$app" 600 "long.mirvak") || verdict="the document's window never came"
  if [ -z "$verdict" ] && ! no_dialog "$app" 600; then verdict="reading never ended"; fi
  if [ -z "$verdict" ]; then
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key ctrl+Home
    xdotool type "X"
    # a document opens with editing off: the first key asks "Enable editing
    # in this window?", which OK answers; then the key is typed
    for _ in $(seq $((100 * ${MIRVAK_TEST_PATIENCE:-6}))); do
      [ -n "$(dialogs "$app")" ] && break
      sleep 0.01
    done
    xdotool key Return
    no_dialog "$app" 100 || verdict="the editing question stayed"
    xdotool type "X"
    sleep 0.5
    # the window's caption ("Editing*long.mirvak"), whose mark must survive the stop
    caption() { import -window "$win" -crop 600x36+30+26 "$1" 2>/dev/null; }
    caption "$d/before.png"
    xdotool key ctrl+s
    dlg=
    for _ in $(seq $((300 * ${MIRVAK_TEST_PATIENCE:-6}))); do
      dlg=$(dialogs "$app" | head -1)
      [ -n "$dlg" ] && break
      sleep 0.01
    done
    if [ -z "$dlg" ]; then
      verdict="no progress dialog came (the save ended first?)"
    else
      t0=$(date +%s%N)
      xdotool key Escape
      # the first look that finds the dialog gone ends the measured time
      t1=
      for _ in $(seq $((6000 * ${MIRVAK_TEST_PATIENCE:-6}))); do
        [ -z "$(dialogs "$app")" ] && { t1=$(date +%s%N); break; }
        sleep 0.01
      done
      if [ -z "$t1" ] || ! no_dialog "$app" 600; then verdict="the save was not stopped"; fi
      ms=$(((${t1:-$t0} - t0) / 1000000))
    fi
  fi
  if [ -z "$verdict" ]; then
    left=$(find "$d/doc" -mindepth 1 ! -name long.mirvak | head -3)
    caption "$d/after.png"
    changed=$(compare -metric AE "$d/before.png" "$d/after.png" null: 2>&1)
    if ! cmp -s "$doc" "$tmp/original.mirvak"; then verdict="the file changed"
    elif [ -n "$left" ]; then verdict="left beside the document: $left"
    elif [ "$changed" != 0 ]; then verdict="the caption changed ($changed pixels): no longer marked unsaved?"
    else
      # a save left alone writes the typed character
      xdotool key ctrl+s
      done_=
      for _ in $(seq $((1200 * ${MIRVAK_TEST_PATIENCE:-6}))); do
        if [ "$(head -c 1 "$doc")" = X ] && [ -z "$(find "$d/doc" -maxdepth 1 -name '.mirvak-save-*')" ]; then
          done_=1
          break
        fi
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
      done
      if [ -z "$done_" ]; then verdict="the second save did not write the text"
      elif ! no_dialog "$app" 600; then verdict="the second save's dialog stayed"
      else
        caption "$d/saved.png"
        [ "$(compare -metric AE "$d/before.png" "$d/saved.png" null: 2>&1)" != 0 ] ||
          verdict="the caption did not change when the save was done (the check cannot see the mark)"
      fi
    fi
  fi
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app"
    verdict="${verdict:+$verdict; }the program ended by itself with status $? ($(tail -c 300 "$d/out"))"
  fi
  if [ -z "$verdict" ]; then
    sound=$((sound + 1))
    echo "run $run: Esc to the end of the save: ${ms} ms; the old file kept, nothing left, still unsaved; saved later"
  else
    echo "run $run: $verdict"
  fi
  end_program "$app"
done
echo "$sound of $runs runs sound"
[ "$sound" -eq "$runs" ]
