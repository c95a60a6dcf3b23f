#!/usr/bin/env bash
# Fails when a C++ file of the project is not in the house style of .clang-format.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [ "${1:-}" = "--fix" ]; then
  mode=(-i)
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
clang-format --style=file "${mode[@]}" "${files[@]}"
echo "Format check: ${#files[@]} files"
