#!/usr/bin/env bash
# Set-up, then three builds and what each of them tests:
#   build       optimised: the program, the tools, which prepare the data
#               folder, and the benchmarks, each run briefly (beside the other
#               builds) so that they keep working
#   build-tsan  ThreadSanitizer: the suites whose cases start worker threads
#   build-asan  AddressSanitizer and UBSan: every test, on a copy of the
#               data folder the optimised tools prepared
# Every step runs even when an earlier one fails (a build that fails stops
# only what needs it); the script ends with the list of failed steps and
# fails if there is one. The ASan tests come last, and then the benchmarks'
# summary. MIRVAK_JOBS sets how many compilers and tests run at
# once (default: one per processor).
set -uo pipefail
cd "$(dirname "$0")"
./tools/setup.sh test || exit 1
jobs="${MIRVAK_JOBS:-$(nproc)}"
# Compilers go through ccache when there is one (CCACHE_DISABLE=1 turns it off).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
failed=()
step() { # name, command...
  local name="$1" start=$SECONDS
  shift
  echo "test.sh: $name"
  if ! "$@"; then
    echo "test.sh: $name failed after $((SECONDS - start)) s"
    failed+=("$name")
    return 1
  fi
  echo "test.sh: $name done in $((SECONDS - start)) s"
}
configure() { # folder, options...
  local dir="$1"
  shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja -DMIRVAK_FUZZ=OFF "${launcher[@]}" "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
}

# The optimised build, its data folder and the benchmarks.
if step "optimised build" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVAK_SANITIZE=OFF -DMIRVAK_TSAN=OFF \
       -DMIRVAK_BENCH=ON &&
   step "optimised build" cmake --build build -j "$jobs" --target program benchmarks &&
   step "data folder" ./tools/prepare_data.sh build; then
  data_ready=1
  # The benchmarks run beside the sanitizer builds (their times mean nothing
  # here): their output goes to a log, shown when one fails.
  echo "test.sh: benchmarks, briefly, beside the builds (build/benchmarks.log)"
  ctest --test-dir build -L bench --output-on-failure -j 2 >build/benchmarks.log 2>&1 &
  bench_pid=$!
fi

# Data races in the worker-thread code.
if step "ThreadSanitizer build" configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DMIRVAK_TSAN=ON -DMIRVAK_SANITIZE=OFF \
       -DMIRVAK_BENCH=OFF &&
   step "ThreadSanitizer build" cmake --build build-tsan -j "$jobs" --target worker_suites; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    step "worker-thread suites under ThreadSanitizer" ctest --test-dir build-tsan -L threads --output-on-failure -j "$jobs"
fi

# Every test under AddressSanitizer and UBSan. The tests find the data folder
# beside the programs they run; it is a copy, since some tests write in it.
if step "AddressSanitizer build" configure build-asan -DCMAKE_BUILD_TYPE=Debug -DMIRVAK_SANITIZE=ON -DMIRVAK_TSAN=OFF \
       -DMIRVAK_BENCH=OFF &&
   step "AddressSanitizer build" cmake --build build-asan -j "$jobs"; then
  if [ -n "${data_ready:-}" ]; then
    rm -rf build-asan/MirvakData && cp -a build/MirvakData build-asan/MirvakData
  else
    echo "test.sh: no data folder: the tests that read it fail"
  fi
  step "tests under AddressSanitizer" ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
fi

if [ -n "${bench_pid:-}" ]; then
  if wait "$bench_pid"; then
    echo "test.sh: benchmarks: $(grep 'tests passed' build/benchmarks.log)"
  else
    cat build/benchmarks.log
    failed+=("benchmarks, briefly")
  fi
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: $(printf '%s; ' "${failed[@]}")"
  exit 1
fi
echo "test.sh: all steps passed in $SECONDS s"
