#!/usr/bin/env bash
# Builds vesk and its whole test suite (installing what is missing) and runs it;
# then runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)" --timeout 600)
scripts/sanitize.sh build-sanitize
scripts/fuzz.sh build-fuzz
