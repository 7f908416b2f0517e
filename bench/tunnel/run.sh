#!/usr/bin/env bash
# Runs the tunnel benchmark (needs root for the network namespaces).
# Usage: bench/tunnel/run.sh [build dir] [--mib N] [--echoes N]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
exec /usr/bin/python3 "$root/bench/tunnel/tunnel_bench.py" --build "$build" "$@"
