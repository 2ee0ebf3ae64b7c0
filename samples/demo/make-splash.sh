#!/usr/bin/env bash
# Makes the sample game's splash images with hotool: ./make-splash.sh PATH_TO_HOTOOL
set -euo pipefail
cd "$(dirname "$0")"
hotool=${1:-../../build/hotool}
"$hotool" splash splash/splash.png 256x192 1B2A4A F2C14E
"$hotool" splash data/splash/zqj.png 256x192 003565 E8E8E8
"$hotool" splash data/splash/brevantholm.png 256x192 2E4A1E C9E265
"$hotool" splash data/splash/VarnoLogoStatic.png 256x192 101010 D9402B
