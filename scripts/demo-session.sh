#!/usr/bin/env bash
# Runs the client against the loopback main server twice: the first run
# signs in by device and connects, the second connects with the stored
# session token and sends no HTTP request. Checks that neither the output
# nor the plain settings hold the token. Builds quillmar and
# ql_loopback_server in $QL_BUILD_DIR (default build/test) first.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD_DIR:-$repo/build/test}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
frames=${QL_DEMO_FRAMES:-300}

"$repo/scripts/install-deps.sh"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" -j "${QL_JOBS:-4}" --target quillmar ql_loopback_server >/dev/null

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tests/support/ql_loopback_server" --deadline 120 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/server.out" ] && break
  sleep 0.1
done
url=$(head -n 1 "$work/server.out")
[ -n "$url" ] || { echo "demo: the loopback server printed no URL" >&2; exit 1; }
echo "demo: loopback main server at $url"

export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
unset XDG_RUNTIME_DIR
fail=0

run() {
  local name=$1
  "$build/apps/quillmar/quillmar" --server "$url" --frames "$frames" >"$work/$name.out" 2>"$work/$name.err" || {
    echo "demo: the $name run failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
  grep -hE "Session\.(Login|Connecting|Connected|Stop|Disconnected)" "$work/$name.out" "$work/$name.err" |
    sed -E 's/^[^ ]+ +[A-Z]+ +//' | sed "s/^/demo: $name run: /"
}

expect() {
  local name=$1 pattern=$2 want=$3
  if grep -qE "$pattern" "$work/$name.out" "$work/$name.err"; then have=yes; else have=no; fi
  if [ "$have" != "$want" ]; then
    echo "demo: FAILED: the $name run $( [ "$want" = yes ] && echo lacks || echo has ) '$pattern'" >&2
    fail=1
  fi
}

run first
expect first 'Session\.Login\.LoginDeviceId' yes
expect first 'Session\.Connecting' yes
expect first 'Session\.Connected' yes
logins_after_first=$(grep -c "HTTP" "$work/server.err" || true)

run second
expect second 'Session\.Login\.' no
expect second 'Session\.Connected' yes
logins_after_second=$(grep -c "HTTP" "$work/server.err" || true)
if [ "$logins_after_second" != "$logins_after_first" ]; then
  echo "demo: FAILED: the second run sent an HTTP request" >&2
  fail=1
else
  echo "demo: the second run used the stored token: no HTTP request"
fi

# The token lives in protected storage; the file store of a machine without a
# keyring holds it, and nothing else may.
token=$(grep -ohE '"[^"]*Login\.SessionToken": *"[^"]+"' -r "$work/data" 2>/dev/null | head -n 1 |
  sed -E 's/.*: *"([^"]+)"$/\1/' || true)
if [ -n "$token" ]; then
  leaks=$( (grep -lF -- "$token" "$work"/*.out "$work"/*.err 2>/dev/null; \
            grep -rlF --exclude=credentials.json -- "$token" "$work/data" 2>/dev/null) || true)
  if [ -n "$leaks" ]; then
    echo "demo: FAILED: the token appears in: $leaks" >&2
    fail=1
  else
    echo "demo: the token is in protected storage only"
  fi
else
  echo "demo: the token went to the system keyring"
fi
if grep -qF "udid=" "$work"/*.out "$work"/*.err; then
  echo "demo: FAILED: the socket URL reached the output" >&2
  fail=1
fi

[ "$fail" = 0 ] && echo "demo: done"
exit "$fail"
