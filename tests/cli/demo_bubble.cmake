# The sample game's bubble shooter: from the room through its portal to the second room, through the
# bubbles' portal there (64 x 64 at 620, 120) to the shooter, where the pointer aims straight up from the gun
# and a click fires. Pixels come from the sample's pictures, positions and level line:
# - the table table.png 384x640 at (512, 400) (left 320, top 80, bottom 720), 1A2230 with a diamond 243046
#   that reaches 128 from its centre; bubbles of 48 (R 24, row height H = sqrt(48^2 - 24^2) = 41.57): 8
#   columns, trunc(640 / H) = 15 rows, field (c, r) at x = 344 + 48c (even r) or 368 + 48c (odd r),
#   y = 104 + 41.57r;
# - level record 1 (8 x 45, so grid row r is record row 45 / 3 x 2 + r = 30 + r): the top row holds the
#   templates 1 2 1 0 0 2 1 2 (0 red bubble_0.png C03030 with a diamond F0A0A0, 1 green A0F0B0, 2 blue
#   A0B0F0, each diamond reaching 16 from the bubble's centre), row 1 blue at column 0 and green at column 6;
# - only red may go into the gun (the others have "gunshot_disable"): the gun's place (500, 680) shows red;
# - the shot from (500, 680) straight up (pointer at 500, 300) first comes within 36 (0.75 of 48) of the red
#   bubble (3, 0) at (488, 104), 12 to the side, at y 104 + sqrt(36^2 - 12^2) = 138; the nearest free field
#   is (3, 1) at (512, 145.6), which touches both reds of the top row: the three burst (each shrinks by 0.01
#   a tick: gone after 100 ticks, 63 frames) and show the table 1A2230 (outside its diamond), the green
#   (440, 104) and blue (584, 104) beside them and the blue below (368, 146) stay, and the gun shows red
#   again;
# - the three bursting solve the level: the solved mark (solved.png 96x96 at 512, 400, over the table: 2F6F3F
#   with a diamond A8F0B0 that reaches 32 from its centre, so 470, 358 shows 2F6F3F) shows, the flag
#   "##solved_bubble" is set and, two seconds later, the player goes back to the second room (the old scene
#   fades out in 0.5 s, the room fades in in 0.5 s): its wall background.png 4F3B2B (the diamond 382A1F
#   reaches 256 from 512, 384), its door (128x192 at 512, 360: 5C2E1A with a diamond 9E5B3A) and the shooter's
#   portal (bubble_portal.png 64x64 at 620, 120: three bubbles on a plate, make-shapes.py); below that portal
#   the room's solved mark (solved_mark.png 32x32 at 620, 176: 1E3B2A with a diamond 7CE38B that reaches 10
#   from its centre, so its corner 606, 162 shows 1E3B2A) shows, while the places of the ball chain's and the
#   untangle puzzle's marks (740, 176 and 860, 176, 228 + 208 and 348 + 208 from the wall's centre) still show
#   the wall 4F3B2B.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
demo_drawn_points(portal ${SOURCE_DIR}/samples/demo/data/main/scenes/room2/bubble_portal.png 620 120 "23 24"
                  "32 41")
set(DEMO_ENV HO_RANDOM_SEED=42)

# The room is fully shown by frame 158; its portal (960, 500) is clicked at 186 and the second room is in
# place 0.5 s + 0.5 s later; the shooter's portal is clicked at 276 and the shooter is in place by 356.
set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 300")
demo_click(walk 276 620 120)
list(APPEND walk "281 move 500 300")
demo_play_input(ready 356 ${walk})
demo_expect_pixels(${WORK_DIR}/ready.png "488 104:0xFFF0A0A0" "536 104:0xFFF0A0A0" "440 104:0xFFA0F0B0"
                   "584 104:0xFFA0B0F0" "368 146:0xFFA0B0F0" "512 146:0xFF1A2230" "500 680:0xFFF0A0A0")

# Fired on frame 360; the bullet flies 20 units a tick (about 27 ticks) and the burst is over 100 ticks
# later: by frame 460 at the latest.
set(shot ${walk})
demo_click(shot 360 500 300)
demo_play_input(shot 470 ${shot})
demo_expect_pixels(${WORK_DIR}/shot.png "488 104:0xFF1A2230" "536 104:0xFF1A2230" "512 146:0xFF1A2230"
                   "440 104:0xFFA0F0B0" "584 104:0xFFA0B0F0" "368 146:0xFFA0B0F0" "500 680:0xFFF0A0A0")
# The bullet lands on frame 380 and the three announce their burst at once: from then on the solved mark
# shows over the table.
demo_expect_pixels(${WORK_DIR}/shot.png "512 400:0xFFA8F0B0" "470 358:0xFF2F6F3F")

# 200 ticks (125 frames) after the burst the player leaves the shooter, and the second room is fully shown
# 63 frames later, by frame 570.
demo_play_input(back 585 ${shot})
demo_expect_pixels(${WORK_DIR}/back.png "620 176:0xFF7CE38B" "606 162:0xFF1E3B2A" ${portal}
                   "512 360:0xFF9E5B3A" "740 176:0xFF4F3B2B" "860 176:0xFF4F3B2B")
