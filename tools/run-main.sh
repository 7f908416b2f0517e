#!/usr/bin/env bash
# Installs what is needed, builds jovix and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build jovix >/dev/null
/usr/bin/python3 tests/fakedeploy/control.py -- build/cmd/jovix/jovix workspaces ls
