#!/usr/bin/env bash
# Set-up, then three builds and what each of them tests:
#   build       optimised: the program, the tools, which prepare the data
#               folder, and the benchmarks, each run briefly (beside the other
#               builds) so that they keep working
#   build-tsan  ThreadSanitizer: the suites whose cases start worker threads
#   build-asan  AddressSanitizer and UBSan: every test, on a copy of the
#               data folder the optimised tools prepared
# The work runs in two rounds so that the processors stay busy: first the
# optimised build (with the data folder) beside the AddressSanitizer build;
# then the AddressSanitizer tests beside the ThreadSanitizer build and its
# tests. Every build keeps line tables only (-g1), and the sanitizer builds
# make programs that are not position-independent, which start faster (see
# CMakeLists.txt).
# Every step runs even when an earlier one fails (a build that fails stops
# only what needs it); the script ends with the list of failed steps and
# fails if there is one. The output of the work beside the ASan tests goes
# to a log (build*/test.log), shown when a step of it fails. MIRVAK_JOBS
# sets how many compilers and tests each side runs at once (default: one per
# processor).
set -uo pipefail
cd "$(dirname "$0")"
./tools/setup.sh test || exit 1
jobs="${MIRVAK_JOBS:-$(nproc)}"
# Compilers go through ccache when there is one (CCACHE_DISABLE=1 turns it off).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The sanitizer builds use clang when it is there (the test packages bring
# it): it compiles them in less time than GCC does, and its programs
# carry a quarter of the static data (GCC's AddressSanitizer guards each of
# UBSan's check records as a global of its own), which every start of a test
# program or tool registers and every leak check at its end reads through.
sanitizer_cc=()
if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; then
  sanitizer_cc=(-DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)")
fi
# Steps run in the background write their failures here.
failures=$(mktemp "${TMPDIR:-/tmp}/mirvak-test.XXXXXX") || exit 1
trap 'rm -f "$failures"' EXIT
step() { # name, command...
  local name="$1" start=$SECONDS
  shift
  echo "test.sh: $name"
  if ! "$@"; then
    echo "test.sh: $name failed after $((SECONDS - start)) s"
    echo "$name" >>"$failures"
    return 1
  fi
  echo "test.sh: $name done in $((SECONDS - start)) s"
}
configure() { # folder, options...
  local dir="$1" want="" arg
  shift
  mkdir -p "$dir"
  # A folder configured for another compiler starts afresh: CMake keeps the
  # compiler of a folder's first configuration.
  for arg in "$@"; do
    case "$arg" in -DCMAKE_CXX_COMPILER=*) want="${arg#*=}" ;; esac
  done
  if [ -n "$want" ] && [ -f "$dir/CMakeCache.txt" ] &&
    ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$want" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja -DMIRVAK_FUZZ=OFF "${launcher[@]}" "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
}
logged() { # log file, command...: the command's output goes to the log, shown if it fails
  local log="$1"
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 200 "$log"
    return 1
  fi
}

# The optimised build, its data folder and the benchmarks.
optimised() {
  mkdir -p build && : >build/test.log
  step "optimised build" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVAK_SANITIZE=OFF -DMIRVAK_TSAN=OFF \
      -DMIRVAK_BENCH=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" &&
    step "optimised build" logged build/test.log cmake --build build -j "$jobs" --target program benchmarks &&
    step "data folder" logged build/test.log ./tools/prepare_data.sh build
}

# Every test under AddressSanitizer and UBSan.
asan_build() {
  mkdir -p build-asan && : >build-asan/test.log
  step "AddressSanitizer build" configure build-asan -DCMAKE_BUILD_TYPE=Debug -DMIRVAK_SANITIZE=ON -DMIRVAK_TSAN=OFF \
      -DMIRVAK_BENCH=OFF "${sanitizer_cc[@]}" &&
    step "AddressSanitizer build" logged build-asan/test.log cmake --build build-asan -j "$jobs"
}

# Data races in the worker-thread code. Its folder is configured in the
# first round (a configuration mostly waits on the small programs it starts
# one after another); the build runs beside the ASan tests at a lower
# priority: it takes the processors they leave idle.
tsan_configure() {
  mkdir -p build-tsan && : >build-tsan/test.log
  step "ThreadSanitizer configuration" configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DMIRVAK_TSAN=ON -DMIRVAK_SANITIZE=OFF \
      -DMIRVAK_BENCH=OFF "${sanitizer_cc[@]}"
}
tsan() {
  [ -n "${tsan_configured:-}" ] &&
    step "ThreadSanitizer build" logged build-tsan/test.log nice -n 10 cmake --build build-tsan -j "$jobs" --target worker_suites &&
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      step "worker-thread suites under ThreadSanitizer" logged build-tsan/test.log \
      ctest --test-dir build-tsan -L threads --output-on-failure -j "$jobs"
}

# First round: the two builds the ASan tests need, side by side.
optimised &
optimised_pid=$!
asan_build &
asan_pid=$!
tsan_configure &
tsan_configure_pid=$!
wait "$tsan_configure_pid" && tsan_configured=1
wait "$optimised_pid" && data_ready=1
wait "$asan_pid" && asan_ready=1

if [ -n "${data_ready:-}" ]; then
  # The benchmarks run beside the rest (their times mean nothing here):
  # their output goes to a log, shown when one fails.
  echo "test.sh: benchmarks, briefly, beside the tests (build/benchmarks.log)"
  ctest --test-dir build -L bench --output-on-failure -j 2 >build/benchmarks.log 2>&1 &
  bench_pid=$!
fi

# Second round: the ThreadSanitizer build and its tests beside the ASan
# tests. The tests find the data folder beside the programs they run; it is
# a copy, since some tests write in it.
tsan &
tsan_pid=$!
if [ -n "${asan_ready:-}" ]; then
  if [ -n "${data_ready:-}" ]; then
    rm -rf build-asan/MirvakData && cp -a build/MirvakData build-asan/MirvakData
  else
    echo "test.sh: no data folder: the tests that read it fail"
  fi
  step "tests under AddressSanitizer" ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
fi
wait "$tsan_pid"

if [ -n "${bench_pid:-}" ]; then
  if wait "$bench_pid"; then
    echo "test.sh: benchmarks: $(grep 'tests passed' build/benchmarks.log)"
  else
    cat build/benchmarks.log
    echo "benchmarks, briefly" >>"$failures"
  fi
fi

if [ -s "$failures" ]; then
  echo "test.sh: failed: $(sort -u "$failures" | tr '\n' ';' | sed 's/;/; /g')"
  exit 1
fi
echo "test.sh: all steps passed in $SECONDS s"
