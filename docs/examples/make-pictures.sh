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

# hidden-object-riddle: the study's wall, its objects (the ring is the riddle's answer), the sign shown when the
# ring is found, and the HUD's list panel (one colour), strike line and the small picture of the list's element.
(cd hidden-object-riddle/data/main
 pic scenes/ho_study/background.png 1024x768 3B2F45 2A2133
 pic scenes/ho_study/key.png 56x40 C9A227 8C6B12
 pic scenes/ho_study/cup.png 48x48 E8E2D0 A89F86
 pic scenes/ho_study/ring.png 32x32 E0B040 FFF0A0
 pic scenes/ho_study/done.png 240x80 2F5D3A B8E986
 pic common/hud/list_back.png 640x96 1C2430 1C2430
 pic common/hud/strikeout.png 8x4 C03030 C03030
 pic common/hud/bar.png 8x8 1C2430 1C2430)

# hidden-object-silhouettes: the shelf's wall, its objects, their silhouettes (each one dark colour), and the
# HUD's list panel (one colour) and the small picture of the list's element.
(cd hidden-object-silhouettes/data/main
 pic scenes/ho_shelf/background.png 1024x768 3B2F45 2A2133
 pic scenes/ho_shelf/key.png 56x40 C9A227 8C6B12
 pic scenes/ho_shelf/cup.png 48x48 E8E2D0 A89F86
 pic scenes/ho_shelf/book.png 64x48 6E2E3B C25B6E
 pic scenes/ho_shelf/sil_key.png 40x40 402A10 402A10
 pic scenes/ho_shelf/sil_cup.png 40x40 10402A 10402A
 pic scenes/ho_shelf/sil_book.png 40x40 2A1040 2A1040
 pic common/hud/list_back.png 640x96 1C2430 1C2430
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

# match3: the wall, the board, the four kinds of figure, the frame of a selected figure and the lamp, unlit
# and lit; then the level file (samples/demo/make-level.py writes the sample's, which this board shares).
(cd match3/data/main
 pic scenes/lanterns/background.png 1024x768 1F2B24 2A3A30
 pic scenes/lanterns/board.png 320x320 3B2F25 4A3B2E
 pic scenes/lanterns/ember.png 56x56 C0392B F1948A
 pic scenes/lanterns/leaf.png 56x56 1E8449 A9DFBF
 pic scenes/lanterns/water.png 56x56 2471A3 AED6F1
 pic scenes/lanterns/sun.png 56x56 B7950B F9E79F
 pic scenes/lanterns/selected.png 64x64 F4F1DE F4F1DE
 pic scenes/lanterns/lamp.png 64x96 4A3B2C 6B625A
 pic scenes/lanterns/lamp_lit.png 64x96 4A3B2C FFD966)
python3 ../../samples/demo/make-level.py match3/data/main/scenes/lanterns/lanterns.m3bin

# match3-first-generation: the wall, the table, the four kinds of figure and the solved mark.
(cd match3-first-generation/data/main
 pic scenes/match3_orchard/background.png 1024x768 2B2418 3A3020
 pic scenes/match3_orchard/table.png 320x320 3B2F25 4A3B2E
 pic scenes/match3_orchard/ember.png 56x56 C0392B F1948A
 pic scenes/match3_orchard/leaf.png 56x56 1E8449 A9DFBF
 pic scenes/match3_orchard/water.png 56x56 2471A3 AED6F1
 pic scenes/match3_orchard/sun.png 56x56 B7950B F9E79F
 pic scenes/match3_orchard/solved.png 128x128 2F6F3F A8F0B0)

# mahjong: the wall, the table, the three tile faces and the special one (108x168: the face is the top-left
# 100x160, the rest the tile's edge), the finished mark and the sign shown while a tile is selected.
(cd mahjong/data/main
 pic scenes/mahjong/background.png 1024x768 24303B 2C3A48
 pic scenes/mahjong/table.png 300x160 3B2F25 4A3B2C
 pic scenes/mahjong/sun.png 108x168 B7950B F9E79F
 pic scenes/mahjong/leaf.png 108x168 1E8449 A9DFBF
 pic scenes/mahjong/water.png 108x168 2471A3 AED6F1
 pic scenes/mahjong/star.png 108x168 6C3483 D2B4DE
 pic scenes/mahjong/finished.png 128x128 2F6F3F A8F0B0
 pic scenes/mahjong/selected_sign.png 64x64 E67E22 FFD0A0)

# bubble-shooter: the wall, the table, the gun, the three bubbles (red, green, blue), the small picture the
# bubbles are drawn in place of and the solved mark.
(cd bubble-shooter/data/main
 pic scenes/bubbleshooter/background.png 1024x768 202838 2A3448
 pic scenes/bubbleshooter/table.png 384x640 1A2230 243046
 pic scenes/bubbleshooter/gun.png 48x64 5A4632 D8B070
 pic scenes/bubbleshooter/bubble_0.png 48x48 C03030 F0A0A0
 pic scenes/bubbleshooter/bubble_1.png 48x48 30A040 A0F0B0
 pic scenes/bubbleshooter/bubble_2.png 48x48 3050C0 A0B0F0
 pic scenes/bubbleshooter/render.png 8x8 000000 000000
 pic scenes/bubbleshooter/solved.png 96x96 2F6F3F A8F0B0)

# ball-chain: the wall, the gun, the one kind of ball, the path's points, the small picture the balls are
# drawn in place of and the solved mark.
(cd ball-chain/data/main
 pic scenes/zuma/background.png 1024x768 1E2A24 24342C
 pic scenes/zuma/gun.png 48x64 5A4632 D8B070
 pic scenes/zuma/ball_0.png 48x48 C03030 F0A0A0
 pic scenes/zuma/point.png 16x16 807060 807060
 pic scenes/zuma/render.png 8x8 000000 000000
 pic scenes/zuma/solved.png 96x96 2F6F3F A8F0B0)

# untangle: the board, a pin, a string plain and crossing, and the solved mark.
(cd untangle/data/main
 pic scenes/mg_untangle/background.png 1024x768 2E3A2E 26302A
 pic scenes/mg_untangle/pin.png 32x32 5A4632 D8B070
 pic scenes/mg_untangle/string.png 8x8 E8D8B0 E8D8B0
 pic scenes/mg_untangle/string_tangled.png 8x8 D03030 D03030
 pic scenes/mg_untangle/solved.png 96x96 2F6F3F A8F0B0)

# credits: the backdrop and "The End".
(cd credits/data/main
 pic scenes/credits/background.png 1024x768 141A2A 141A2A
 pic scenes/credits/the_end.png 128x64 3A2A10 F0C060)

# strategy-guide: the room and its book, the guide's page, arrows and cross, and the screenshots of its pages.
(cd strategy-guide/data/main
 pic scenes/strategy_guide/panel.png 800x560 2A2418 3A3224
 pic scenes/strategy_guide/prev.png 48x48 3A3224 C0A060
 pic scenes/strategy_guide/next.png 48x48 3A3224 60C0A0
 pic scenes/strategy_guide/close.png 48x48 802020 E0E0E0
 pic scenes/room/background.png 1024x768 2B3A4F 1F2A38
 pic scenes/room/book.png 64x64 5A3A1A C0A060
 pic ../strategy_guide/screens/lantern.png 160x120 2B3A4F FFD966
 pic ../strategy_guide/screens/chest.png 160x120 6B4A2B C8A165
 pic ../strategy_guide/screens/key.png 160x120 8C7B5A 7FB069
 pic ../strategy_guide/screens/door.png 160x120 5C2E1A 6FA8DC)

# The font of the examples that draw text: printable ASCII of DejaVu Sans at 18 pixels, as font 1.
chars=$(mktemp)
python3 -c "print(''.join(chr(c) for c in range(32, 127)))" > "$chars"
for game in hidden-object hidden-object-riddle interactive-hidden-object credits strategy-guide; do
  "$hotool" font bake /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 18 "$game/data/texts/font_1" --chars "$chars" >/dev/null
done
# The riddle's font: the same letters at 32 pixels, as font 2.
"$hotool" font bake /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 32 hidden-object-riddle/data/texts/font_2 --chars "$chars" >/dev/null
rm -f "$chars"
