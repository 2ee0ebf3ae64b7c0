#!/usr/bin/env bash
# Makes the pictures of the example games with hotool (each one colour with a centred diamond of another):
#   docs/examples/make-pictures.sh [PATH_TO_HOTOOL]
set -euo pipefail
cd "$(dirname "$0")"
hotool=$(realpath "${1:-../../build/hotool}")
pic() { "$hotool" splash "$1" "$2" "$3" "$4"; }

# hidden-object: the attic's wall, its objects (the shard lies in two pieces), the sign shown when all are
# found, and the HUD's list panel, strike line and the small picture of the element the list is drawn by.
(cd hidden-object/data/main
 pic scenes/ho_attic/background.png 1024x768 3B2F45 2A2133
 pic scenes/ho_attic/key.png 56x40 C9A227 8C6B12
 pic scenes/ho_attic/cup.png 48x48 E8E2D0 A89F86
 pic scenes/ho_attic/book.png 64x48 6E2E3B C25B6E
 pic scenes/ho_attic/shard.png 40x40 7FD1C0 2E8B7A
 pic scenes/ho_attic/done.png 240x80 2F5D3A B8E986
 pic common/hud/list_back.png 640x96 1C2430 27364A
 pic common/hud/strikeout.png 8x4 C03030 C03030
 pic common/hud/bar.png 8x8 1C2430 1C2430)

# interactive-hidden-object: the workshop's wall, the key as the bar shows it, the two pieces lying in the
# room, the lock, the sign shown when every item is used, and the HUD's bar panel and the small picture of
# the element the bar is drawn by.
(cd interactive-hidden-object/data/main
 pic scenes/iho_workshop/background.png 1024x768 2E3A2B 233020
 pic scenes/iho_workshop/key.png 64x64 C9A227 8C6B12
 pic scenes/iho_workshop/key_part.png 40x40 C9A227 F5E6A0
 pic scenes/iho_workshop/lock.png 96x96 5A5A6E C8C8D2
 pic scenes/iho_workshop/done.png 240x80 2F5D3A B8E986
 pic common/hud/bar_back.png 512x154 1C2430 27364A
 pic common/hud/bar.png 8x8 1C2430 1C2430)
