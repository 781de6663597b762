#!/usr/bin/env bash
# Builds vesk (installing what is missing) and starts it; arguments go to vesk.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVESK_BUILD_TOOLS=OFF >/dev/null
cmake --build build --target vesk -j"$(nproc)"
exec build/shell/vesk "$@"
