# The sample game's hint button, idle glitter and quit button. Pixels come from the sample's pictures and
# positions (hotool splash pictures: a colour with a centred diamond reaching a third of the height from the
# centre, |dx| + |dy| <= h / 3):
# - the hint marker hint_marker.png (48x48, FF4FD8 with a diamond FFFFFF of radius 16) is moved by the HUD
#   script to the hint point #hint_x, #hint_y, which for an element of a scene without camera movement is
#   the element's centre; the use marker hint_use.png (48x48, 4FD8FF with a diamond FFFFFF) goes there
#   instead when the hint names an item of the bar to use;
# - the hint button (64x48 centred at 960, 40; B8E986 at its centre) and the quit button (48x48 centred at
#   40, 40; E98686 at its centre) in the HUD;
# - the coin lying in the first room: coin.png 40x40 at 300, 450 (8A6D1E with a diamond F5D76E); the door of
#   the second room 128x192 at 512, 360 (closed: 5C2E1A with a diamond 9E5B3A);
# - the idle glitter glitter.png (32x32, FFF3A0 with a diamond FFFFFF of radius 10.7) at the glitter point;
# - the lantern (64x96 at 640, 400): unlit 4A3B2C with a diamond 6B625A, lit FFD966; the wall 2B3A4F.
# So, with a marker centred on (x, y): (x, y) is its diamond FFFFFF and (x - 20, y - 18) its colour.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)

# The content starts on frame 128, after the splash (lib/Demo.cmake), and the room is fully shown by frame
# 160. The hint button is clicked at 186 with the coin still lying in the
# room: the coin's task is the only candidate of the room (the chest leads into its close-up, a candidate
# elsewhere), so the marker shows on the coin for two seconds.
set(room "")
demo_click(room 186 960 40)
list(APPEND room "191 move 700 100")
demo_play_input(room 206 ${room})
demo_expect_pixels(${WORK_DIR}/room.png "300 450:0xFFFFFFFF" "280 432:0xFFFF4FD8" "960 40:0xFFB8E986"
                   "40 40:0xFFE98686")

# The coin is picked at 186 and the portal clicked at 396: the second room is fully shown by 476. The hint
# asked at 486 points at the closed door with the use marker: the coin in the bar opens it.
set(door "")
demo_click(door 186 300 450)
list(APPEND door "191 move 700 100")
demo_click(door 396 960 500)
list(APPEND door "401 move 700 100")
demo_click(door 486 960 40)
list(APPEND door "491 move 700 100")
demo_play_input(door 506 ${door})
demo_expect_pixels(${WORK_DIR}/door.png "512 360:0xFFFFFFFF" "492 342:0xFF4FD8FF" "452 270:0xFF5C2E1A")

# Twenty seconds without a pointer movement: the glitter sparkles on the coin, the room's candidate, until
# the pointer moves.
demo_play_input(idle 1626 "166 move 700 100")
demo_expect_pixels(${WORK_DIR}/idle.png "300 450:0xFFFFFFFF" "287 450:0xFFFFF3A0")

# The quit button clicked at 186 ends the game with exit status 0 (demo_play_input checks it) before the frame
# limit: the lantern clicked at 226 stays unlit and its note hidden in the last frame drawn.
set(quit "")
demo_click(quit 186 40 40)
demo_click(quit 226 640 400)
demo_play_input(quit 426 ${quit})
demo_expect_pixels(${WORK_DIR}/quit.png "640 400:0xFF6B625A" "820 200:0xFF2B3A4F")
