#!/usr/bin/env bash
# Runs the data-channel benchmark between two processes in two network
# namespaces (needs root). Usage: bench/webrtc/run.sh [build dir] [extra flags]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
bin="$build/bench/webrtc/webrtc_bench"
exec /usr/bin/python3 "$root/tests/tools/netns.py" \
  -- "$bin" --role answer --listen 10.77.0.1:9100 "$@" \
  -- "$bin" --role offer --connect 10.77.0.1:9100 "$@"
