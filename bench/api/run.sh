#!/usr/bin/env bash
# Runs the API benchmark. Usage: bench/api/run.sh [build dir] [--counts 1000,10000] [--runs 7]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
exec /usr/bin/python3 "$root/bench/api/api_bench.py" --build "$build" "$@"
