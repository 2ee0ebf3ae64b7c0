# docs/examples/bubble-shooter (docs/bubble-shooter.md): "hotool check" passes it, and it plays: a shot lands
# below the two red bubbles of the top row, the three burst, and "onDestroyed" shows the solved mark.
#
# Pixels from the example's pictures, positions and level line: the table (384 x 640 at 512, 400; left 320,
# top 80) 1A2230 with a diamond 243046 reaching 128 from its centre; bubbles of 48 (row height
# sqrt(48^2 - 24^2) = 41.57), field (c, r) at x = 344 + 48c (even r) or 368 + 48c (odd r), y = 104 + 41.57r;
# the level's top row 1 2 1 0 0 2 1 2 (0 red C03030 with a diamond F0A0A0, 1 green A0F0B0, 2 blue A0B0F0 at
# the centre). Only red goes into the gun, at (500, 680). The shot straight up from the gun first comes within
# 36 of the red bubble (3, 0) at (488, 104) and sticks in field (3, 1) at (512, 145.6), touching both reds of
# the top row: the three burst (gone 100 ticks later) and show the table; the green (440, 104) stays. The solved
# mark (96 x 96 at 512, 400: 2F6F3F with a diamond A8F0B0 of radius 32) shows once three have burst.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The pointer aims straight up from the gun; the click on frame 60 fires.
example_play(bubble-shooter 80 "55 move 500 300" "60 down left" "62 up left")
demo_expect_pixels(${WORK_DIR}/bubble-shooter.png "488 104:0xFF1A2230" "536 104:0xFF1A2230" "512 146:0xFF1A2230"
                      "440 104:0xFFA0F0B0" "500 680:0xFFF0A0A0" "512 400:0xFFA8F0B0" "470 358:0xFF2F6F3F")
