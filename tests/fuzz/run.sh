#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds,
# up to JOBS at a time, and prints one summary line per target with the
# executions libFuzzer counted. Fails when any target crashed, hung, leaked,
# hit a sanitizer report or broke one of its properties.
#
#   tests/fuzz/run.sh BUILD_DIR SECONDS [JOBS] [TARGET...]
#
# Seeds come from tests/fuzz/corpus/<target>/ (read only); the inputs the run
# finds, the logs and any crashing input go to FUZZ_WORK (default: a folder
# under the system's temporary folder), outside the tree, and are kept there
# between runs so that a longer run goes on from a shorter one.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:?build folder}
seconds=${2:?seconds per target}
jobs=${3:-4}
shift $(( $# < 3 ? $# : 3 ))
work=${FUZZ_WORK:-${TMPDIR:-/tmp}/lumaro-fuzz-$(id -un)}
bin="$build/tests/fuzz"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$bin"/fuzz-*; do
    name=${exe##*/fuzz-}
    [ "$name" = seeds ] && continue
    [ -f "$exe" ] && [ -x "$exe" ] && targets+=("$name")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $bin: run make fuzz-build first" >&2
  exit 1
fi

# A quarantine below the default 256 MB keeps several fuzzers at once modest in memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local name=$1 dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/crashes"
  local seeds="tests/fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  # Words the target's input is made of, where libFuzzer cannot see them
  # compared (Qt's string comparisons are not instrumented).
  local dict="tests/fuzz/$name.dict"
  [ -f "$dict" ] && dict="-dict=$dict" || dict=""
  # -timeout: one input taking longer than 10 s counts as a hang.
  "$bin/fuzz-$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$dir/crashes/" $dict "$dir/corpus" $seeds >"$dir/log" 2>&1
  local rc=$?
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
  local corpus
  corpus=$(find "$dir/corpus" -type f | wc -l)
  if [ $rc -eq 0 ]; then
    printf 'fuzz-%-18s %12s executions in %5s s, corpus %5s inputs: clean\n' "$name" "${execs:-?}" "$seconds" "$corpus" \
      | tee "$dir/summary"
  else
    {
      printf 'fuzz-%-18s %12s executions in %5s s: FAILED (exit %s), log %s\n' "$name" "${execs:-?}" "$seconds" "$rc" "$dir/log"
      grep -E -m 8 'property violated|check:|  at |ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY|Test unit written' "$dir/log" \
        | sed 's/^/    /'
    } | tee "$dir/summary"
    return 1
  fi
}

for name in "${targets[@]}"; do
  rm -f "$work/$name/summary"
done
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$name" &
done
wait
failed=0
for name in "${targets[@]}"; do
  grep -q ': clean$' "$work/$name/summary" 2>/dev/null || failed=1
done
[ $failed -eq 0 ] || echo "fuzzing found faults; the inputs are in $work/<target>/crashes/" >&2
exit $failed
