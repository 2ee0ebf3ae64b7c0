#!/usr/bin/env bash
# Installs what is missing, builds in parallel and runs the whole test suite headless.
#   ./test.sh             build/ and its tests
#   ./test.sh --sanitize  build-sanitize/ with address and undefined-behaviour sanitizers
#   ./test.sh --tsan      build-tsan/ with the thread sanitizer (Mesa's own reports suppressed)
#   ./test.sh --fuzz      build-fuzz/ with clang: every fuzz harness runs on its seeds, then fuzzes for
#                         HO_FUZZ_SECONDS (30) under address and undefined-behaviour sanitizers
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-}"
if [ "$mode" = "--fuzz" ]; then
  HO_INSTALL_FUZZ=1 ./scripts/install-deps.sh
else
  ./scripts/install-deps.sh
fi

build=build
flags=(-DHO_BUILD_TESTS=ON -DHO_BUILD_BENCHMARKS=ON)
skip=()
case "$mode" in
  --sanitize)
    build=build-sanitize
    flags=(-DHO_SANITIZE=ON -DHO_BUILD_TESTS=ON -DHO_BUILD_BENCHMARKS=OFF)
    # intercept_tls_get_addr=0: this compiler's runtime keeps a record of each thread's dynamic TLS that goes
    # stale once a driver library with TLS of its own is unloaded, and the leak check at exit then crashes
    # reading it. The program's own thread-locals are static TLS, which is still scanned.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ;;
  --tsan)
    build=build-tsan
    flags=(-DHO_TSAN=ON -DHO_BUILD_TESTS=ON -DHO_BUILD_BENCHMARKS=OFF)
    # die_after_fork=0: the save crash tests fork a child that starts the save writer before it is killed.
    export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/.ci/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0:die_after_fork=0}"
    # This sanitizer holds an asynchronous signal back until the thread makes a call it intercepts, so a process
    # busy in a script loop never sees SIGTERM: the tests of the signal handling run in the other modes only.
    export GTEST_FILTER="${GTEST_FILTER:--HostSignals.*}"
    skip=(-E '^cli_game_signals$')
    ;;
  --fuzz)
    build=build-fuzz
    flags=(-DHO_FUZZ=ON -DHO_BUILD_TESTS=OFF -DHO_BUILD_BENCHMARKS=OFF
           -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ;;
  "") ;;
  *) echo "usage: $0 [--sanitize|--tsan|--fuzz]" >&2; exit 2 ;;
esac

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
jobs="${HO_JOBS:-$(nproc)}"

# HO_WERROR=1 (as CI sets it) turns compiler warnings into errors.
if [ "${HO_WERROR:-0}" = "1" ]; then flags+=(-DHO_WERROR=ON); else flags+=(-DHO_WERROR=OFF); fi
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
if [ "$mode" = "--fuzz" ]; then
  exec ./scripts/run-fuzz.sh "$build" "${HO_FUZZ_SECONDS:-30}" "$jobs"
fi
cd "$build"
ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600 "${skip[@]}"
