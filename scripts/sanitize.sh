#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs every test there. Any report fails: a test ends at the first one, and this script fails
# when any program the tests started wrote one (the agent runs detached, its output goes
# nowhere), so the reports are collected as files and printed here.
# Usage: scripts/sanitize.sh [ctest arguments]          e.g. scripts/sanitize.sh -L unit
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON \
  -DCORVANE_SANITIZE=ON "${launcher[@]}"
cmake --build build-asan -j"$(nproc)"

reports=build-asan/sanitizer-reports  # where tests/CMakeLists.txt sends them
rm -rf "$reports"
mkdir -p "$reports"
status=0
ctest --test-dir build-asan --output-on-failure "$@" || status=$?
if compgen -G "$reports/*" >/dev/null; then
  for report in "$reports"/*; do
    echo "==== $report" >&2
    cat "$report" >&2
  done
  echo "Sanitizer reports: $(find "$reports" -type f | wc -l)" >&2
  status=1
fi
exit "$status"
