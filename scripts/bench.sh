#!/usr/bin/env bash
# Builds the benchmarks in release and runs them; arguments go to each
# benchmark binary (for example --benchmark_filter=Signal).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${QL_BENCH_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_BUILD_TESTS=OFF -DQL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/ql_bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
