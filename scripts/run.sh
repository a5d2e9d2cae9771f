#!/usr/bin/env bash
# Builds the release client and runs it headless; arguments go to the client
# (for example --frames 120). Relative paths among them are the caller's, so
# the client runs in the folder it was called from.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

"$repo/scripts/install-deps.sh"

build=${QL_RELEASE_DIR:-$repo/build/release}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillmar
# With no arguments the headless client runs 120 frames (two seconds) and exits; pass
# --frames N, or run the binary itself to step until interrupted.
if [ $# -eq 0 ]; then set -- --frames 120; fi
exec "$build/apps/quillmar/quillmar" "$@"
