#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers) into
# build-fuzz/ and runs each on a copy of its seed corpus for the given seconds (default 30).
# Prints one line per target and fails when any target reports a finding; the finding's input
# and log stay in build-fuzz/fuzz-runs/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [seconds per target]" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: run scripts/install-deps.sh" >&2
  exit 2
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON -DCORVANE_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

targets=(gridfile inifile jobfiles numbertext datetext itemtitle httpanswer journal itempage)
runs=build-fuzz/fuzz-runs
# Qt's libraries keep no frame pointers, so allocation stacks unwound through them come out
# different every time and fill memory over a long run: none are kept. Rerunning a finding's
# input alone (the command printed) gives the full stacks.
export ASAN_OPTIONS=malloc_context_size=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for target in "${targets[@]}"; do
  dir=$runs/$target
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  cp fuzz/corpus/"$target"/* "$dir/corpus/"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
           -max_len=4096 -print_final_stats=1 -artifact_prefix="$dir/")
  if [ -f fuzz/dict/"$target".dict ]; then
    options+=(-dict=fuzz/dict/"$target".dict)
  fi
  status=0
  build-fuzz/bin/fuzz_"$target" "${options[@]}" "$dir/corpus" >"$dir/log" 2>&1 || status=$?
  runs_done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$dir/log" | tail -1 || true)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  if [ "$status" -eq 0 ] && ! grep -qE 'ERROR: |runtime error:|broken invariant' "$dir/log"; then
    verdict="ok"
  else
    artifact=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
                 -o -name 'oom-*' -o -name 'slow-unit-*' \) | head -1 || true)
    verdict="FINDING (exit $status): see $dir/log${artifact:+; rerun: build-fuzz/bin/fuzz_$target $artifact}"
    failed=1
  fi
  printf '%-11s %10s runs  %-18s corpus %5s files  %s\n' "$target" "${runs_done:-?}" "${coverage:-cov: ?}" "$corpus" "$verdict"
done
exit $failed
