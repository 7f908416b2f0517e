#!/usr/bin/env bash
# Runs the sync benchmark. Usage: bench/sync/run.sh [build dir] [--files N] [--size BYTES]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
exec /usr/bin/python3 "$root/bench/sync/sync_bench.py" --build "$build" "$@"
