#!/usr/bin/env bash
# Installs what is needed, builds jovix and runs the whole test suite: the unit
# and end-to-end tests in a normal build, the unit tests under ASan+UBSan, then
# each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# The sources keep the tree's format (tools/format.sh applies it).
bash tools/format.sh --check
# Beast-heavy translation units take up to 1.5 GB each: bound the build's
# parallelism by memory as well as by cores.
mem_jobs=$(awk '/MemAvailable/ {print int($2 / 1500000)}' /proc/meminfo)
jobs=$(nproc)
[ "$mem_jobs" -ge 1 ] && [ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j"$jobs"
(cd build && ctest -j"$(nproc)" --output-on-failure --timeout 600)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJOVIX_SANITIZE=ON -DJOVIX_E2E=OFF >/dev/null
ninja -C build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j"$(nproc)" --output-on-failure --timeout 600 -L unit)

# Each fuzz target for a short while, built with clang (libFuzzer).
cmake -S . -B build-fuzz -G Ninja -DJOVIX_FUZZ=ON -DJOVIX_TESTS=OFF -DJOVIX_E2E=OFF \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DJOVIX_FUZZ_SECONDS=10 >/dev/null
ninja -C build-fuzz -j"$jobs" fuzz_all
(cd build-fuzz && ctest -j"$(nproc)" --output-on-failure -L fuzz)
