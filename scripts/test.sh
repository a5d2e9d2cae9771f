#!/usr/bin/env bash
# Builds the client with AddressSanitizer and UBSan and runs every test; then
# builds the concurrency core with ThreadSanitizer and runs its tests; then
# runs every fuzz target for 10 s (scripts/fuzz.sh, a clang build of its own).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
build=${QL_BUILD_DIR:-build/test}
tsan=${QL_TSAN_DIR:-build/tsan}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 180

if [ "${QL_SKIP_TSAN:-0}" != "1" ]; then
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_TSAN=ON >/dev/null
  cmake --build "$tsan" -j "$jobs"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure -j "$jobs" --timeout 300
fi

if [ "${QL_SKIP_FUZZ:-0}" != "1" ]; then
  scripts/fuzz.sh 10
fi
