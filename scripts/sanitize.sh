#!/usr/bin/env bash
# Builds vesk and its whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it. Every sanitizer report, from a test
# or from a vesk the end-to-end tests start, fails the run.
# Usage: scripts/sanitize.sh [BUILD_DIR]   (default: build-sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-sanitize}"
jobs="$(nproc)"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVESK_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$jobs"

# Reports go to files rather than standard error, which for a vesk under test
# is the pseudo-terminal the test reads.
logs="$(cd "$build" && pwd)/sanitizer-reports"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"

status=0
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 900) || status=$?

if compgen -G "$logs/*" >/dev/null; then
  echo "Sanitizer reports:"
  for report in "$logs"/*; do
    echo "== $report"
    cat "$report"
  done
  status=1
fi
exit "$status"
