#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with; quick when all are present.
# HO_INSTALL_FUZZ=1 adds clang and its runtime libraries (libFuzzer, sanitizers) for ./test.sh --fuzz.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  zlib1g-dev libminizip-dev libpng-dev libjpeg62-turbo-dev
  libogg-dev libvorbis-dev libtheora-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libyuv-dev
  libsquish-dev libpugixml-dev nlohmann-json3-dev
  glslang-dev glslang-tools spirv-cross libspirv-cross-c-shared-dev
  libfreetype-dev fonts-dejavu-core
  liblua5.4-dev
)
if [ "${HO_INSTALL_FUZZ:-0}" = "1" ]; then
  PACKAGES+=(clang llvm libclang-rt-dev)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
