#!/usr/bin/env bash
# Set-up, a build with AddressSanitizer and UBSan, and every test through ctest
# (the display tests need an X server, so ctest runs under xvfb-run).
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
jobs=$(nproc)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRVAK_SANITIZE=ON -DMIRVAK_BENCH=ON
cmake --build build-asan -j "$jobs"
./tools/prepare_data.sh build-asan
cd build-asan
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" --timeout 600
