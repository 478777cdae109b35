#!/usr/bin/env bash
# Set-up, an optimised build, the data folder, then the program itself.
# Arguments are passed on to mirvak (a file to open, /P, /L phrase, /?).
#
# The data folder is built in build/MirvakData (what the tests and tools
# use) and put into the user's data folder outside the build tree,
# $XDG_DATA_HOME/mirvak (~/.local/share/mirvak), where the program finds it:
# a clean rebuild leaves the user's flashcard stacks, backups and documents
# there alone. A MIRVAK_DATA that is set names the folder used instead.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVAK_BENCH=OFF
cmake --build build -j "$(nproc)" --target program
./tools/prepare_data.sh build
if [ -n "${MIRVAK_DATA:-}" ]; then
  echo "run: data folder $MIRVAK_DATA (named by MIRVAK_DATA; the shipped files are not put there)"
else
  ./tools/install_data.sh build/MirvakData
  # the program looks in the Documents folder first
  docs="${XDG_DOCUMENTS_DIR:-$HOME/Documents}/MirvakQuorvelZiravevor"
  if [ -d "$docs/M4DB" ]; then
    echo "run: but Mirvak reads $docs, which it looks in first (move it away to use the folder above)"
  fi
fi
exec ./build/mirvak "$@"
