#!/usr/bin/env bash
# Installs what is needed, builds jovix and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# progress stays quiet; compiler errors are shown
ninja --quiet -C build jovix
/usr/bin/python3 tests/fakedeploy/control.py -- build/cmd/jovix/jovix workspaces ls
