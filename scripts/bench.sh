#!/usr/bin/env bash
# Builds and runs the magazine benchmark (a minute or so).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build-bench --target vesk_bench vesk -j"$(nproc)"
build-bench/bench/vesk_bench
