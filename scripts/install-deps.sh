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
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
