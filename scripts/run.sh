#!/usr/bin/env bash
# Builds the release client and runs it headless; arguments go to the client
# (for example --frames 120).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${QL_RELEASE_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillmar
exec "$build/apps/quillmar/quillmar" "$@"
