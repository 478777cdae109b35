#!/usr/bin/env bash
# Set-up, an optimised build, the data folder, then the program itself.
# Arguments are passed on to mirvak (a file to open, /P, /L phrase, /?).
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVAK_BENCH=OFF
cmake --build build -j "$(nproc)" --target program
./tools/prepare_data.sh build
export MIRVAK_DATA="${MIRVAK_DATA:-$PWD/build/MirvakData}"
exec ./build/mirvak "$@"
