#!/usr/bin/env bash
# Builds the release client and runs it headless; arguments go to the client
# (for example --frames 120).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${QL_RELEASE_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillmar
# With no arguments the headless client runs 120 frames (two seconds) and exits; pass
# --frames N, or run the binary itself to step until interrupted.
if [ $# -eq 0 ]; then set -- --frames 120; fi
exec "$build/apps/quillmar/quillmar" "$@"
