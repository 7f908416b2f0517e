#!/usr/bin/env bash
# Formats the tree's C++ sources with .clang-format (clang-format 14 or newer).
#   tools/format.sh            rewrite every tracked .cpp and .h file in place
#   tools/format.sh --check    change nothing; list the files that would change
#                              and exit 1 when there are any
#   tools/format.sh [--check] FILE...   only these files
# CLANG_FORMAT names another binary (default: clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
cf=${CLANG_FORMAT:-clang-format}
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
if [ "$check" = 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 "$cf" -i --style=file
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! "$cf" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "$f"
    bad=1
  fi
done
exit "$bad"
