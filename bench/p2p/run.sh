#!/usr/bin/env bash
# Runs the peer-to-peer benchmark (needs root for the network namespaces).
# Usage: bench/p2p/run.sh [build dir] [--mib N] [--echoes N] [--scenarios direct,turn-proxy,delay20]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
exec /usr/bin/python3 "$root/bench/p2p/p2p_bench.py" --build "$build" "$@"
