#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled sample game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DHO_BUILD_TESTS=OFF -DHO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target hogame
cd samples/demo
exec ../../build/hogame
