#!/usr/bin/env bash
# Runs every fuzz harness of a fuzzing build: first over its seed corpus, then fuzzing for SECONDS from a
# working copy of the corpus, JOBS harnesses at a time. Any report (crash, sanitizer finding, leak, an
# input slower than 5 s or a single allocation over 256 MB) fails the run; its input is kept in
# BUILD/fuzz-findings/.
#   scripts/run-fuzz.sh BUILD SECONDS JOBS [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
seconds="$2"
jobs="$3"
shift 3
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do harnesses+=("${exe##*/fuzz_}"); done
fi
mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings" "$build/fuzz-logs"

run_one() {
  local build="$1" seconds="$2" name="$3"
  local exe="$build/fuzz/fuzz_$name" corpus="$build/fuzz-corpus/$name" log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus"
  local options=(-timeout=5 -malloc_limit_mb=256 -rss_limit_mb=2048 -print_final_stats=1
                 "-artifact_prefix=$build/fuzz-findings/$name-")
  if ! "$exe" -runs=0 "${options[@]}" "tests/fuzz/seeds/$name" > "$log" 2>&1; then
    echo "FAIL $name: seed corpus (see $log)"
    return 1
  fi
  if ! "$exe" -max_total_time="$seconds" "${options[@]}" "$corpus" "tests/fuzz/seeds/$name" >> "$log" 2>&1; then
    echo "FAIL $name: fuzzing found a fault (see $log)"
    return 1
  fi
  echo "ok   $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$') runs in ${seconds} s"
}
export -f run_one

status=0
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$0" "$1" "$2"' "$build" "$seconds" {} || status=1
total=${#harnesses[@]}

if [ $status -ne 0 ]; then
  echo "fuzzing: failures among $total harnesses"
  exit 1
fi
echo "fuzzing: $total harnesses ran ${seconds} s each with no report"
