#!/usr/bin/env bash
# Set-up, a build with AddressSanitizer and UBSan, and every test through ctest
# (the display tests need an X server, so ctest runs under xvfb-run). The
# worker-thread suite also runs under ThreadSanitizer, first, so that ctest's
# summary closes the output.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
jobs=$(nproc)

# The worker-thread suite under ThreadSanitizer, looking for data races (only
# that suite is built there, to keep the time modest).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRVAK_TSAN=ON -DMIRVAK_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target test_prog
MIRVAK_PLATFORM=headless TSAN_OPTIONS="halt_on_error=1" ./build-tsan/test_prog

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRVAK_SANITIZE=ON -DMIRVAK_BENCH=ON
cmake --build build-asan -j "$jobs"
./tools/prepare_data.sh build-asan
cd build-asan
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" --timeout 600
