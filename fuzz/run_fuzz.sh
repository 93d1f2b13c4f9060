#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (in build-fuzz) and runs
# each one from its seed corpus. The corpus the fuzzer grows is kept in
# build-fuzz/corpus/<target>, so the seeds in the repository stay small.
#
#   fuzz/run_fuzz.sh [target ...]      (default: every fuzz/*_fuzz.cc)
#   FUZZ_SECONDS=60  seconds per target
#   FUZZ_JOBS=1      parallel fuzzing processes per target
# Exits non-zero when a target finds a crash; the reproducer is left in
# build-fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}

cmake -S . -B "$build" -DGABLINE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cc; do
    t=$(basename "$src" _fuzz.cc)
    targets+=("$t")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
failed=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  crashes="$build/crashes/$t"
  mkdir -p "$work" "$crashes"
  echo "== fuzzing $t for ${seconds}s"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-fork="$jobs")
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
       -rss_limit_mb=2048 "${parallel[@]}" -print_final_stats=1 \
       -artifact_prefix="$crashes/" "$work" "$root/fuzz/corpus/$t" \
       > "$build/fuzz_$t.log" 2>&1; then
    echo "!! $t found a fault: see $build/fuzz_$t.log and $crashes/"
    tail -40 "$build/fuzz_$t.log"
    failed+=("$t")
  else
    grep -E "stat::number_of_executed_units|cov:" "$build/fuzz_$t.log" | tail -2 || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing found nothing in: ${targets[*]}"
