#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each one for a bounded time on a copy of
# its seed corpus (the repository is not written). A crash, a sanitizer report,
# a hang or too much memory fails the run; the input that caused it is kept in
# BUILD_DIR/fuzz-findings.
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS_PER_TARGET]   (default: build-fuzz 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
seconds="${2:-20}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DVESK_SANITIZE=ON -DVESK_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)"

build="$(cd "$build" && pwd)"
findings="$build/fuzz-findings"
rm -rf "$findings"
mkdir -p "$findings"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Longest input per target: the display and the document work in 4096-byte
# blocks, and an article may run to thousands of lines.
declare -A max_len=(
  [ansi_display]=16384 [ansi_document]=32768 [save_as_text]=16384 [key_decoder]=8192
  [module_load]=16384 [ansi_interpreter]=8192 [pipe_codes]=2048 [str_to_num]=300 [terminal_probe]=4096
  [telnet_input]=4096 [drop_file]=8192
)

status=0
for corpus in tests/fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  fuzzer="$build/tests/fuzz/${name}_fuzzer"
  if [ ! -x "$fuzzer" ]; then
    echo "fuzz: no target for corpus $name" >&2
    status=1
    continue
  fi
  work="$scratch/$name"
  mkdir -p "$work/corpus" "$work/tmp"
  cp "$corpus"* "$work/corpus/"
  echo "fuzz: $name for ${seconds}s"
  if ! (cd "$work" && TMPDIR="$work/tmp" "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
          -max_len="${max_len[$name]:-4096}" -artifact_prefix="$work/" -print_final_stats=1 corpus \
          >"$work/log" 2>&1); then
    echo "fuzz: $name FAILED"
    tail -n 60 "$work/log"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$findings/" 2>/dev/null || true
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/log" | tr '\n' ' '
    echo
  fi
done
if [ "$status" -ne 0 ]; then echo "fuzz: findings kept in $findings"; fi
exit "$status"
