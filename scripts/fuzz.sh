#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan, UBSan, coverage) and runs
# every one of them at once for SECONDS (default 60), each from its seed
# corpus in fuzz/corpus/<target>/ with its dictionary from fuzz/dict/.
# A crash, a sanitizer report, a leak, a hang (one input over 10 s) or a
# process over 2 GiB is a finding: it is minimised and saved under
# fuzz/findings/<target>/ with the fuzzer's report beside it, and the
# script exits non-zero. The corpus grown during the run is scratch and is
# dropped; the committed seeds stay as they are.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]    e.g. scripts/fuzz.sh 600 json svg
#   scripts/fuzz.sh --seeds                  rewrites fuzz/corpus/ from our builders
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${QL_FUZZ_DIR:-build/fuzz}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQL_FUZZ=ON -DQL_BUILD_TESTS=OFF >/dev/null

if [ "${1:-}" = "--seeds" ]; then
  cmake --build "$build" -j "$jobs" --target ql_fuzz_seeds
  "$build/fuzz/ql_fuzz_seeds" fuzz/corpus
  exit 0
fi

seconds=${1:-60}
shift || true
cmake --build "$build" -j "$jobs" --target ql_fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ql-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048)

echo "fuzz: ${#targets[@]} targets for ${seconds} s each, in parallel"
pids=()
for t in "${targets[@]}"; do
  bin="$build/fuzz/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz: no target named $t" >&2; exit 2; }
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=("-dict=fuzz/dict/$t.dict")
  "$bin" "${limits[@]}" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" "fuzz/corpus/$t" \
    >"$work/$t/log" 2>&1 &
  pids+=($!)
done
declare -A exit_status
for i in "${!targets[@]}"; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  exit_status[${targets[$i]}]=$rc
done

found=0
for t in "${targets[@]}"; do
  bin="$build/fuzz/fuzz_$t"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t/log" | grep -o '[0-9]*$' || echo "?")
  shopt -s nullglob
  artifacts=("$work/$t/artifacts/"{crash,leak,timeout,oom}-*)
  shopt -u nullglob
  if [ ${#artifacts[@]} -eq 0 ]; then
    if [ "${exit_status[$t]}" -ne 0 ]; then
      echo "fuzz: $t exited with ${exit_status[$t]} and left no input; its report:" >&2
      tail -n 40 "$work/$t/log" >&2
      found=1
    else
      echo "fuzz: $t: $runs inputs, no finding"
    fi
    continue
  fi
  found=1
  mkdir -p "fuzz/findings/$t"
  for artifact in "${artifacts[@]}"; do
    name=$(basename "$artifact")
    saved="fuzz/findings/$t/$name"
    cp "$artifact" "$saved"
    cp "$work/$t/log" "$saved.log"
    # Smallest input that still fails the same way; the original stays if
    # minimising cannot reproduce it.
    if "$bin" "${limits[@]}" -minimize_crash=1 -max_total_time=60 \
         -exact_artifact_path="$saved.min" "$artifact" >"$saved.minimize.log" 2>&1 && [ -s "$saved.min" ]; then
      mv "$saved.min" "$saved"
    fi
    rm -f "$saved.min" "$saved.minimize.log"
    echo "fuzz: $t: FINDING $saved" >&2
    grep -m1 -A12 "ERROR:\|runtime error\|SUMMARY" "$work/$t/log" >&2 || true
  done
done

if [ $found -ne 0 ]; then
  echo "fuzz: findings saved under fuzz/findings/" >&2
  exit 1
fi
echo "fuzz: no findings"
