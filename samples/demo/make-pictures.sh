#!/usr/bin/env bash
# Makes the sample game's pictures with hotool: ./make-pictures.sh PATH_TO_HOTOOL
set -euo pipefail
cd "$(dirname "$0")"
hotool=${1:-../../build/hotool}
"$hotool" splash splash/splash.png 256x192 1B2A4A F2C14E
# The room: a wall with a diamond of lamplight, the lantern unlit and lit, and the white fade picture.
"$hotool" splash data/main/scenes/room/background.png 1024x768 2B3A4F 1F2A38
"$hotool" splash data/main/scenes/room/lantern.png 64x96 4A3B2C 6B625A
"$hotool" splash data/main/scenes/room/lantern_lit.png 64x96 4A3B2C FFD966
"$hotool" splash data/main/common/images/white.png 8x8 FFFFFF FFFFFF
# The room's puzzle: a note that fades in, a box closed and open with its hover glow, a moth that flies a
# curve, a star that flies to the corner and the sparkle shown when it arrives.
"$hotool" splash data/main/scenes/room/note.png 80x60 F0E6C8 8B2E2E
"$hotool" splash data/main/scenes/room/box.png 96x64 6E4B2A 3A2614
"$hotool" splash data/main/scenes/room/box_open.png 96x64 6E4B2A E8C55A
"$hotool" splash data/main/scenes/room/glow.png 112x80 FFF4B0 FFF4B0
"$hotool" splash data/main/scenes/room/moth.png 32x32 C8C8D2 5A5A6E
"$hotool" splash data/main/scenes/room/star.png 32x32 D9A441 FFFFFF
"$hotool" splash data/main/scenes/room/sparkle.png 48x48 7FD1FF 2060A0
# The chest that opens the close-up, and the close-up: the backdrop, the key unturned and turned, the closing cross.
"$hotool" splash data/main/scenes/room/chest.png 96x64 6B4A2B C8A165
"$hotool" splash data/main/scenes/room/zz_box/closeup.png 640x480 3A2F25 5C4A36
"$hotool" splash data/main/scenes/room/zz_box/key.png 64x64 8C7B5A D4C28E
"$hotool" splash data/main/scenes/room/zz_box/key_turned.png 64x64 8C7B5A 7FB069
"$hotool" splash data/main/scenes/room/zz_box/close.png 48x48 802020 E0E0E0
# The inventory: the coin lying in the room and its picture in the bar, the bar's panel in the HUD, the
# portal to the second room and back, the second room's wall and its door, closed and open.
"$hotool" splash data/main/scenes/room/coin.png 40x40 8A6D1E F5D76E
"$hotool" splash data/main/inventory/coin.png 48x48 8A6D1E F5D76E
"$hotool" splash data/main/common/hud/inventory_background.png 152x76 243447 3C5A78
"$hotool" splash data/main/scenes/room/portal.png 64x128 1E3B2A 57A773
"$hotool" splash data/main/scenes/room2/portal.png 64x128 1E3B2A 57A773
"$hotool" splash data/main/scenes/room2/background.png 1024x768 4F3B2B 382A1F
"$hotool" splash data/main/scenes/room2/door.png 128x192 5C2E1A 9E5B3A
"$hotool" splash data/main/scenes/room2/door_open.png 128x192 0D0D0D 6FA8DC
# The HUD: the tooltip plane's left, middle and right pieces, the message line's back, the pointer sheet
# (make-pointers.py) and the font of the tooltips and the message (printable ASCII of DejaVu Sans, 18 pixels).
"$hotool" splash data/main/common/images/tooltip_left.png 10x32 6A5030 6A5030
"$hotool" splash data/main/common/images/tooltip_back.png 10x32 2E2418 2E2418
"$hotool" splash data/main/common/images/tooltip_right.png 10x32 6A5030 6A5030
"$hotool" splash data/main/common/hud/msg_back.png 400x40 1E2630 1E2630
python3 make-pointers.py data/main/common/pointers/pointers.png
chars=$(mktemp)
python3 -c "print(''.join(chr(c) for c in range(32, 127)))" > "$chars"
"$hotool" font bake /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 18 data/texts/font_1 --chars "$chars" >/dev/null
rm -f "$chars"
# The room's music: a soft two-second tone that loops.
python3 make-music.py data/music/room.wav
