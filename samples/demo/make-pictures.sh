#!/usr/bin/env bash
# Makes the sample game's pictures with hotool: ./make-pictures.sh PATH_TO_HOTOOL
set -euo pipefail
cd "$(dirname "$0")"
hotool=${1:-../../build/hotool}
"$hotool" splash splash/splash.png 256x192 1B2A4A F2C14E
# The start screen (content "main"): its backdrop, the panel behind the name field and the start button (its
# word and the prompt above the field are texts).
"$hotool" splash data/start/start/background.png 1024x768 16202C 22344A
"$hotool" splash data/start/start/field.png 360x56 0C121A 0C121A
"$hotool" splash data/start/start/start_button.png 160x56 2F5D3A 4F8D5A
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
# The mark below a mini-game's portal in the second room once that game is solved (every mini-game's). Each
# portal there shows its game on a round plate (make-shapes.py: the lantern board's four gems, the orchard's
# tree, two mahjong tiles, three bubbles, the ball chain, pins joined by crossing strings, the workshop's gear,
# the credits' star); in every game the way back is the same left arrow at the bottom left.
"$hotool" splash data/main/scenes/room2/solved_mark.png 32x32 1E3B2A 7CE38B
# The cellar's hidden objects: its wall, the objects of the word list (the shard lies in three pieces), those
# of the silhouette stage with their silhouettes, the list's panel and strike line in the HUD, and the amulet
# it rewards. Each object has the shape its word names (make-shapes.py); a silhouette is its object's shape in
# one dark grey.
"$hotool" splash data/main/scenes/room2/ho_cellar/background.png 1024x768 3B2F45 2A2133
python3 make-shapes.py key data/main/scenes/room2/ho_cellar/key.png 56x40 C9A227 8C6B12
python3 make-shapes.py shard data/main/scenes/room2/ho_cellar/shard.png 40x40 7FD1C0 2E8B7A
python3 make-shapes.py lamp data/main/scenes/room2/ho_cellar/lamp.png 48x64 D98E3B 7A4512 FFE066
python3 make-shapes.py cup data/main/scenes/room2/ho_cellar/cup.png 48x48 E8E2D0 A89F86
python3 make-shapes.py book data/main/scenes/room2/ho_cellar/book.png 64x48 6E2E3B F0E6C8
python3 make-shapes.py bell data/main/scenes/room2/ho_cellar/bell.png 48x48 B8B8C8 6A6A80
python3 make-shapes.py vase data/main/scenes/room2/ho_cellar/vase.png 48x64 4A7BC9 1F3F7A
python3 make-shapes.py clock data/main/scenes/room2/ho_cellar/clock.png 56x56 F0E8C0 605020
python3 make-shapes.py mask data/main/scenes/room2/ho_cellar/mask.png 56x48 9B3BC9 501A70
python3 make-shapes.py vase data/main/scenes/room2/ho_cellar/sil_vase.png 48x64 505050 505050
python3 make-shapes.py clock data/main/scenes/room2/ho_cellar/sil_clock.png 56x56 505050 505050
python3 make-shapes.py mask data/main/scenes/room2/ho_cellar/sil_mask.png 56x48 505050 505050
"$hotool" splash data/main/common/hud/ho_list_back.png 640x96 1C2430 27364A
"$hotool" splash data/main/common/hud/strikeout.png 8x4 C03030 C03030
"$hotool" splash data/main/inventory/amulet.png 48x48 3BC98E E8F5A0
# The untangle puzzle behind the second room: its portal there and the one back, the board, a pin, the
# string tiles plain and tangled, and the mark shown once it is solved.
python3 make-shapes.py strings data/main/scenes/room2/untangle_portal.png 64x64 2A4A6A D8B070 D03030
python3 make-shapes.py arrow data/main/scenes/mg_untangle/portal.png 64x64 1E3B2A 9FE0B0
"$hotool" splash data/main/scenes/mg_untangle/background.png 1024x768 2E3A2E 26302A
"$hotool" splash data/main/scenes/mg_untangle/pin.png 32x32 5A4632 D8B070
"$hotool" splash data/main/scenes/mg_untangle/string.png 8x8 E8D8B0 E8D8B0
"$hotool" splash data/main/scenes/mg_untangle/string_tangled.png 8x8 D03030 D03030
"$hotool" splash data/main/scenes/mg_untangle/solved.png 96x96 2F6F3F A8F0B0
# The credits: their portal in the second room, the plain backdrop and "The End".
python3 make-shapes.py star data/main/scenes/room2/credits_portal.png 64x64 4A2A5A F0C060
"$hotool" splash data/main/scenes/credits/background.png 1024x768 141A2A 141A2A
"$hotool" splash data/main/scenes/credits/the_end.png 128x64 3A2A10 F0C060
# The strategy guide: the HUD's book button, the guide's page, its arrows and cross, and the screenshots.
"$hotool" splash data/main/common/hud/guide_button.png 64x48 5A3A1A E0B060
"$hotool" splash data/main/scenes/strategy_guide/panel.png 800x560 2A2418 3A3224
"$hotool" splash data/main/scenes/strategy_guide/prev.png 48x48 3A3224 C0A060
"$hotool" splash data/main/scenes/strategy_guide/next.png 48x48 3A3224 60C0A0
"$hotool" splash data/main/scenes/strategy_guide/close.png 48x48 802020 E0E0E0
"$hotool" splash data/strategy_guide/screens/lantern.png 160x120 2B3A4F FFD966
"$hotool" splash data/strategy_guide/screens/chest.png 160x120 6B4A2B C8A165
"$hotool" splash data/strategy_guide/screens/key.png 160x120 8C7B5A 7FB069
"$hotool" splash data/strategy_guide/screens/door.png 160x120 5C2E1A 6FA8DC
# The match-3 board behind the second room's small portal: its backdrop, the board, the four kinds of figures
# (ember, leaf, water, sun), the frame behind a selected figure, the lamp unlit and lit, the portal back and
# the level (make-level.py).
python3 make-shapes.py grid data/main/scenes/room2/lanterns_portal.png 64x64 2B1E3B C0392B 1E8449 2471A3 B7950B
"$hotool" splash data/main/scenes/lanterns/background.png 1024x768 1F2B24 2A3A30
"$hotool" splash data/main/scenes/lanterns/board.png 320x320 3B2F25 4A3B2E
"$hotool" splash data/main/scenes/lanterns/ember.png 56x56 C0392B F1948A
"$hotool" splash data/main/scenes/lanterns/leaf.png 56x56 1E8449 A9DFBF
"$hotool" splash data/main/scenes/lanterns/water.png 56x56 2471A3 AED6F1
"$hotool" splash data/main/scenes/lanterns/sun.png 56x56 B7950B F9E79F
"$hotool" splash data/main/scenes/lanterns/selected.png 64x64 F4F1DE F4F1DE
"$hotool" splash data/main/scenes/lanterns/lamp.png 64x96 4A3B2C 6B625A
"$hotool" splash data/main/scenes/lanterns/lamp_lit.png 64x96 4A3B2C FFD966
python3 make-shapes.py arrow data/main/scenes/lanterns/portal.png 64x64 1E3B2A 9FE0B0
python3 make-level.py data/main/scenes/lanterns/lanterns.m3bin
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
# The HUD's hint and quit buttons, the hint markers (over the hinted element; the second when an item is
# to be used on it) and the idle glitter.
"$hotool" splash data/main/common/hud/hint_button.png 64x48 2F5D3A B8E986
"$hotool" splash data/main/common/hud/quit_button.png 48x48 5D2F2F E98686
"$hotool" splash data/main/common/hud/hint_marker.png 48x48 FF4FD8 FFFFFF
"$hotool" splash data/main/common/hud/hint_use.png 48x48 4FD8FF FFFFFF
"$hotool" splash data/main/common/hud/glitter.png 32x32 FFF3A0 FFFFFF
# The HUD's menu that Escape opens: its panel and the buttons Resume, Guide and Quit (their words are texts).
"$hotool" splash data/main/common/hud/menu_panel.png 320x280 1C2430 3C5A78
"$hotool" splash data/main/common/hud/menu_resume.png 240x56 2F5D3A 4F8D5A
"$hotool" splash data/main/common/hud/menu_guide.png 240x56 5A3A1A 8A6A3A
"$hotool" splash data/main/common/hud/menu_quit.png 240x56 5D2F2F 8D4F4F
# The mahjong board behind the second room: its portal there and the one back, the wall, the table, the
# three tile faces and the special one (108x168: the face is the top-left 100x160, the rest the tile's edge), and
# the mark shown when the board is cleared.
python3 make-shapes.py tiles data/main/scenes/room2/mahjong_portal.png 64x64 3B1E2B F0E6C8 806040 6C3483
python3 make-shapes.py arrow data/main/scenes/mahjong/portal.png 64x64 1E3B2A 9FE0B0
"$hotool" splash data/main/scenes/mahjong/background.png 1024x768 24303B 2C3A48
"$hotool" splash data/main/scenes/mahjong/table.png 300x160 3B2F25 4A3B2C
"$hotool" splash data/main/scenes/mahjong/sun.png 108x168 B7950B F9E79F
"$hotool" splash data/main/scenes/mahjong/leaf.png 108x168 1E8449 A9DFBF
"$hotool" splash data/main/scenes/mahjong/water.png 108x168 2471A3 AED6F1
"$hotool" splash data/main/scenes/mahjong/star.png 108x168 6C3483 D2B4DE
"$hotool" splash data/main/scenes/mahjong/finished.png 128x128 2F6F3F A8F0B0
# The HUD's marker of a hint's partner element (the second tile of a mahjong pair).
"$hotool" splash data/main/common/hud/hint_partner.png 48x48 FFB84F 00FF00
# The bubble shooter behind the second room: its portal there and the one back, the wall, the table, the
# gun, the three bubbles (red, green, blue), the small picture the bubbles are drawn in place of and the
# mark shown once the level is solved.
python3 make-shapes.py bubbles data/main/scenes/room2/bubble_portal.png 64x64 3A1E1E C03030 30A040 3050C0
python3 make-shapes.py arrow data/main/scenes/bubbleshooter/portal.png 64x64 1E3B2A 9FE0B0
"$hotool" splash data/main/scenes/bubbleshooter/background.png 1024x768 202838 2A3448
"$hotool" splash data/main/scenes/bubbleshooter/table.png 384x640 1A2230 243046
"$hotool" splash data/main/scenes/bubbleshooter/gun.png 48x64 5A4632 D8B070
"$hotool" splash data/main/scenes/bubbleshooter/bubble_0.png 48x48 C03030 F0A0A0
"$hotool" splash data/main/scenes/bubbleshooter/bubble_1.png 48x48 30A040 A0F0B0
"$hotool" splash data/main/scenes/bubbleshooter/bubble_2.png 48x48 3050C0 A0B0F0
"$hotool" splash data/main/scenes/bubbleshooter/render.png 8x8 000000 000000
"$hotool" splash data/main/scenes/bubbleshooter/solved.png 96x96 2F6F3F A8F0B0
# The ball-chain shooter behind the second room: its portal there and the one back, the wall, the gun, the
# one kind of ball, the path's points, the small picture the balls are drawn in place of and the mark shown
# once the level is solved.
python3 make-shapes.py chain data/main/scenes/room2/zuma_portal.png 64x64 1E2E3A C03030 807060
python3 make-shapes.py arrow data/main/scenes/zuma/portal.png 64x64 1E3B2A 9FE0B0
"$hotool" splash data/main/scenes/zuma/background.png 1024x768 1E2A24 24342C
"$hotool" splash data/main/scenes/zuma/gun.png 48x64 5A4632 D8B070
"$hotool" splash data/main/scenes/zuma/ball_0.png 48x48 C03030 F0A0A0
"$hotool" splash data/main/scenes/zuma/point.png 16x16 807060 807060
"$hotool" splash data/main/scenes/zuma/render.png 8x8 000000 000000
"$hotool" splash data/main/scenes/zuma/solved.png 96x96 2F6F3F A8F0B0
# The first-generation match-3 board behind the second room: its portal there and the one back, the wall, the
# table and the four figures (ember, leaf, water, sun).
python3 make-shapes.py tree data/main/scenes/room2/orchard_portal.png 64x64 2E3B1E 3C8A3C E04040 6B4A2B
python3 make-shapes.py arrow data/main/scenes/match3_orchard/portal.png 64x64 1E3B2A 9FE0B0
"$hotool" splash data/main/scenes/match3_orchard/background.png 1024x768 2B2418 3A3020
"$hotool" splash data/main/scenes/match3_orchard/table.png 320x320 3B2F25 4A3B2E
"$hotool" splash data/main/scenes/match3_orchard/ember.png 56x56 C0392B F1948A
"$hotool" splash data/main/scenes/match3_orchard/leaf.png 56x56 1E8449 A9DFBF
"$hotool" splash data/main/scenes/match3_orchard/water.png 56x56 2471A3 AED6F1
"$hotool" splash data/main/scenes/match3_orchard/sun.png 56x56 B7950B F9E79F
# The mark the first-generation board shows once a line is made.
"$hotool" splash data/main/scenes/match3_orchard/solved.png 128x128 2F6F3F A8F0B0
# The workshop behind the second room, a scene where things are found and put to use: its portal there (the
# gear on a plate), its wall, the music box closed and open, the gear in dark grey (the bar's picture of it
# while pieces are missing) and its three pieces (the thirds of the gear, each drawn in the whole gear's frame,
# so that they fill the bar's picture in as they are found), the whole gear fitted to the box, the crank in
# dark grey and in colour, the way back, and the star the open box gives (its picture in the inventory).
"$hotool" splash data/main/scenes/room2/iho_workshop/background.png 1024x768 3A3026 2E261E
python3 make-shapes.py cog data/main/scenes/room2/workshop_portal.png 64x64 3A3A2A D0C8A0
python3 make-shapes.py box data/main/scenes/room2/iho_workshop/box.png 160x120 8B5A2B 4A2E14 A0703A
python3 make-shapes.py box_open data/main/scenes/room2/iho_workshop/box_open.png 160x120 8B5A2B 4A2E14 A0703A FFE066
python3 make-shapes.py gear data/main/scenes/room2/iho_workshop/gear_shadow.png 96x96 4A4E52 34383C
for part in 1 2 3; do
  python3 make-shapes.py gear$part data/main/scenes/room2/iho_workshop/gear_0$part.png 96x96 B0B8C0 505860
done
python3 make-shapes.py gear data/main/scenes/room2/iho_workshop/gear.png 48x48 B0B8C0 505860
python3 make-shapes.py crank data/main/scenes/room2/iho_workshop/crank_shadow.png 64x64 4A4E52 34383C
python3 make-shapes.py crank data/main/scenes/room2/iho_workshop/crank.png 64x64 C08040 603010
python3 make-shapes.py arrow data/main/scenes/room2/iho_workshop/portal.png 64x64 1E3B2A 9FE0B0
python3 make-shapes.py spark data/main/inventory/star.png 48x48 FFE066 B08A20
