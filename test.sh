#!/usr/bin/env bash
# Set-up, then three builds and what each of them tests:
#   build       optimised, the build users run: the program, the tools,
#               which prepare the data folder, the display tests (every
#               test with MIRVAK_OPTIMISED_TESTS=all), and the benchmarks,
#               each run briefly (a second or two of work) so that they
#               keep working
#   build-tsan  ThreadSanitizer: the suites whose cases start worker threads
#   build-asan  AddressSanitizer and UBSan: every test, on a copy of the
#               data folder the optimised tools prepared
# The builds run one after another, each with every processor (the data
# folder is prepared beside the sanitizer builds); then the ASan tests run,
# with the optimised build's tests beside them (on half as many processors),
# and the benchmarks and the ThreadSanitizer suites beside them at a lower
# priority. Every build keeps line tables only (-g1), and the sanitizer
# builds make programs that are not position-independent, which start
# faster (see CMakeLists.txt).
# Every step runs even when an earlier one fails (a build that fails stops
# only what needs it); the script ends with the list of failed steps and
# fails if there is one. The output of the builds and of the work beside the
# ASan tests goes to logs (build*/test.log), shown when a step of it fails.
# MIRVAK_JOBS sets how many compilers and tests run at once (default: one
# per processor). The optimised build compiles the display tests only:
# every test there more than doubles its compile (on two processors the
# whole run took half as long again); MIRVAK_OPTIMISED_TESTS=all builds and
# runs them all.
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

opt_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVAK_SANITIZE=OFF -DMIRVAK_TSAN=OFF -DMIRVAK_BENCH=ON
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
asan_options=(-DCMAKE_BUILD_TYPE=Debug -DMIRVAK_SANITIZE=ON -DMIRVAK_TSAN=OFF -DMIRVAK_BENCH=OFF "${sanitizer_cc[@]}")
tsan_options=(-DCMAKE_BUILD_TYPE=Debug -DMIRVAK_TSAN=ON -DMIRVAK_SANITIZE=OFF -DMIRVAK_BENCH=OFF "${sanitizer_cc[@]}")
if [ "${MIRVAK_OPTIMISED_TESTS:-}" = all ]; then
  opt_targets=(all) opt_tests=(-LE bench)
else
  opt_targets=(program benchmarks display_suites) opt_tests=(-L display)
fi
for dir in build build-asan build-tsan; do mkdir -p "$dir" && : >"$dir/test.log"; done

# A fresh run takes about 6 GB here (the ASan build's programs most of it). A
# disk that fills up fails builds and tests with "No space left on device",
# which looks like the code's fault: say so before and after.
free_mb() { df -Pm . 2>/dev/null | awk 'NR == 2 { print $4 }'; }
need_mb=8000
if [ "$(free_mb)" -lt "$need_mb" ] 2>/dev/null; then
  echo "test.sh: warning: only $(free_mb) MB free on the disk of the build folders; a full run needs about $need_mb MB"
fi

# The three configurations side by side: each mostly waits on the small
# programs it starts one after another.
step "optimised configuration" configure build "${opt_options[@]}" &
opt_configure_pid=$!
step "AddressSanitizer configuration" configure build-asan "${asan_options[@]}" &
asan_configure_pid=$!
step "ThreadSanitizer configuration" configure build-tsan "${tsan_options[@]}" &
tsan_configure_pid=$!
wait "$opt_configure_pid" && opt_configured=1
wait "$asan_configure_pid" && asan_configured=1
wait "$tsan_configure_pid" && tsan_configured=1

# The builds one after another, each with every processor: two builds side by
# side took longer than the two one after the other, and a fifth more
# processor time (the compilers slow each other down beyond the share of the
# processors they get). The data folder, made by the optimised tools, is
# prepared beside the sanitizer builds.
if [ -n "${opt_configured:-}" ] &&
  step "optimised build" logged build/test.log cmake --build build -j "$jobs" --target "${opt_targets[@]}"; then
  opt_ready=1
  step "data folder" logged build/test.log ./tools/prepare_data.sh build &
  data_pid=$!
fi
[ -n "${asan_configured:-}" ] &&
  step "AddressSanitizer build" logged build-asan/test.log cmake --build build-asan -j "$jobs" && asan_ready=1
[ -n "${tsan_configured:-}" ] &&
  step "ThreadSanitizer build" logged build-tsan/test.log cmake --build build-tsan -j "$jobs" --target worker_suites &&
  tsan_ready=1
[ -n "${data_pid:-}" ] && wait "$data_pid" && data_ready=1

# The tests. Beside the ASan tests: the optimised build's tests, at the same
# priority (the display tests wait for GTK's events, which a starved program
# sends late), and at a lower priority, so that they take the processors the
# others leave idle, the benchmarks, briefly (their times mean nothing here),
# and the worker-thread suites under ThreadSanitizer. Their output goes to
# logs, shown when a step fails.
if [ -n "${opt_ready:-}" ]; then
  step "tests in the optimised build" logged build/test.log \
    ctest --test-dir build "${opt_tests[@]}" --output-on-failure -j "$(((jobs + 1) / 2))" --timeout 900 &
  opt_tests_pid=$!
fi
if [ -n "${opt_ready:-}" ]; then
  echo "test.sh: benchmarks, briefly, beside the tests (build/benchmarks.log)"
  nice -n 10 ctest --test-dir build -L bench --output-on-failure -j 2 >build/benchmarks.log 2>&1 &
  bench_pid=$!
fi
if [ -n "${tsan_ready:-}" ]; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    step "worker-thread suites under ThreadSanitizer" logged build-tsan/test.log \
    nice -n 10 ctest --test-dir build-tsan -L threads --output-on-failure -j "$jobs" &
  tsan_pid=$!
fi
# The tests find the data folder beside the programs they run; it is a copy,
# since some tests write in it.
if [ -n "${asan_ready:-}" ]; then
  if [ -n "${data_ready:-}" ]; then
    rm -rf build-asan/MirvakData && cp -a build/MirvakData build-asan/MirvakData
  else
    echo "test.sh: no data folder: the tests that read it fail"
  fi
  step "tests under AddressSanitizer" ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
fi
[ -n "${tsan_pid:-}" ] && wait "$tsan_pid"
[ -n "${opt_tests_pid:-}" ] && wait "$opt_tests_pid"

if [ -n "${bench_pid:-}" ]; then
  if wait "$bench_pid"; then
    echo "test.sh: benchmarks: $(grep 'tests passed' build/benchmarks.log)"
  else
    cat build/benchmarks.log
    echo "benchmarks, briefly" >>"$failures"
  fi
fi

if [ -s "$failures" ]; then
  if [ "$(free_mb)" -lt 200 ] 2>/dev/null ||
    grep -qs "No space left on device" build/test.log build-asan/test.log build-tsan/test.log build/benchmarks.log; then
    echo "test.sh: the disk filled up during the run ($(free_mb) MB free now): the failures below may be that"
  fi
  echo "test.sh: failed: $(sort -u "$failures" | tr '\n' ';' | sed 's/;/; /g')"
  exit 1
fi
echo "test.sh: all steps passed in $SECONDS s"
