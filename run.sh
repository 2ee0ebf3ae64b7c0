#!/usr/bin/env bash
# Installs what is missing, builds the game and the toolkit, and plays the bundled sample game.
# HO_JOBS=N sets how many build jobs run at once (all cores when unset).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DHO_BUILD_TESTS=OFF -DHO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j "${HO_JOBS:-$(nproc)}" --target hogame hotool
cd samples/demo
exec ../../build/hogame
