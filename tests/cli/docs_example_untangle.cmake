# docs/examples/untangle (docs/untangle.md): "hotool check" passes it, and it plays: two of the five strings
# cross; dragging two pins untangles the ring, and "on_untangle_game_over" shows the solved mark.
#
# Pixels from the example's pictures and positions: the pins at 1 (512, 220), 2 (702, 358), 3 (394, 582),
# 4 (630, 582), 5 (322, 358), joined 1-2-3-4-5-1 by strings drawn with string.png (E8D8B0), or with
# string_tangled.png (D03030) while a string crosses another. Pin 3 dragged to (600, 660) and pin 4 to
# (420, 660) close a convex ring: every string shows E8D8B0 (2-3 at its middle 651, 509, 4-5 at 371, 509, 3-4 at
# 510, 660), and the solved mark (96 x 96 at 512, 440: 2F6F3F with a diamond A8F0B0 of radius 32) shows.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

example_play(untangle 85 "58 move 394 582" "60 down left" "61 move 450 600" "62 move 520 630" "63 move 600 660"
             "64 up left" "65 move 1000 20" "68 move 630 582" "70 down left" "71 move 560 610" "72 move 490 640"
             "73 move 420 660" "74 up left" "75 move 1000 20")
demo_expect_pixels(${WORK_DIR}/untangle.png "651 509:0xFFE8D8B0" "371 509:0xFFE8D8B0" "510 660:0xFFE8D8B0"
                      "512 440:0xFFA8F0B0" "470 398:0xFF2F6F3F")
