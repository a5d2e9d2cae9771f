#!/usr/bin/env bash
# Installs every package the client builds, tests and benchmarks with, from
# Debian's archive by name. Idempotent: installs only what is missing, so the
# entry scripts can call it on every run.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  flatbuffers-compiler libflatbuffers-dev
  libboost1.81-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev liblzma-dev
  libzip-dev zipcmp zipmerge ziptool
  nlohmann-json3-dev
  liblua5.4-dev
  libicu-dev
  libphonenumber-dev libphonenumber8
  libwebp-dev libpng-dev
  libfreetype-dev libharfbuzz-dev libcairo2-dev libpugixml-dev
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji
  libsecret-1-dev
  librsvg2-dev libxml2-dev
  xz-utils openssl gzip curl
  ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "install-deps: these Debian packages are missing and installing them needs root. As root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "(libphonenumber-dev needs the Boost stand-in this script builds: running $0 as root does all of it)" >&2
    exit 1
  fi
fi

# libphonenumber-dev depends on libboost-thread-dev, which is Boost 1.74 and
# conflicts with libboost1.81-dev. The library does not use Boost, so an empty
# package of that name that depends on the 1.81 thread library stands in for
# it; it goes into the same apt line so apt resolves both at once.
local_debs=()
if ! dpkg-query -W -f='${Status}' libboost-thread-dev 2>/dev/null | grep -q "install ok installed"; then
  shim_dir=$(mktemp -d)
  trap 'rm -rf "$shim_dir"' EXIT
  mkdir -p "$shim_dir/pkg/DEBIAN"
  cat >"$shim_dir/pkg/DEBIAN/control" <<'CONTROL'
Package: libboost-thread-dev
Version: 1.81.0~quillmar1
Architecture: all
Maintainer: Quillmar developers <dev@quillmar.invalid>
Depends: libboost-thread1.81-dev
Section: libdevel
Priority: optional
Description: Boost 1.81 stand-in for libboost-thread-dev
 Lets libphonenumber-dev install beside libboost1.81-dev.
CONTROL
  dpkg-deb --root-owner-group --build "$shim_dir/pkg" "$shim_dir/libboost-thread-dev.deb" >/dev/null
  local_debs+=("$shim_dir/libboost-thread-dev.deb")
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${local_debs[@]}" "${missing[@]}"
