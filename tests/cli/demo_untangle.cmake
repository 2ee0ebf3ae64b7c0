# The sample game's untangle puzzle: from the room through its portal to the second room, through the small
# portal there to the puzzle, where two of the five strings cross; dragging pins 3 and 4 to the bottom of the
# ring untangles it and the solved mark shows. Pixels come from the sample's pictures and positions:
# - the board mg_untangle/background.png 1024x768 2E3A2E (its diamond 26302A reaches 256 from 512, 384);
# - the pins (pin.png 32x32, 5A4632 with a diamond D8B070) at 1 (512, 220), 2 (702, 358), 3 (394, 582),
#   4 (630, 582), 5 (322, 358), joined 1-2-3-4-5-1 by strings of string.png (E8D8B0), or of
#   string_tangled.png (D03030) while a string crosses another: 2-3 and 4-5 cross at first, so the middle
#   of 2-3 (548, 470) and of 4-5 (476, 470) show D03030 and the middles of 1-2 (607, 289) and 3-4 (512, 582)
#   E8D8B0 (the strings are 8-unit tiles laid along the line between the pins);
# - dragged to (600, 660), pin 3 leaves 2-3 (middle 651, 509) still crossing 4-5; pin 4 dragged to
#   (420, 660) closes a convex ring: every string E8D8B0 (2-3 at 651, 509, 4-5 at 371, 509, 3-4 at
#   510, 660) and the solved mark (solved.png 96x96 at 512, 440: 2F6F3F with a diamond A8F0B0 of radius 32)
#   shows, where the board's diamond 26302A showed before;
# - solving sets the flag "##solved_untangle" and, two seconds later, takes the player back to the second room
#   (the old scene fades out in 0.5 s, the room fades in in 0.5 s): its wall background.png 4F3B2B (the
#   diamond 382A1F reaches 256 from 512, 384), its door (128x192 at 512, 360: 5C2E1A with a diamond 9E5B3A)
#   and the puzzle's portal (untangle_portal.png 64x64 at 860, 120: pins joined by crossing strings on a
#   plate, make-shapes.py); below that portal the solved mark (solved_mark.png 32x32 at 860, 176: 1E3B2A with
#   a diamond 7CE38B that reaches 10 from its centre, so its corner 846, 162 shows 1E3B2A) shows, while the
#   places of the other games' marks (620, 176 and 740, 176, 208 + 108 and 208 + 228 from the wall's centre)
#   still show the wall 4F3B2B.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
demo_drawn_points(portal ${SOURCE_DIR}/samples/demo/data/main/scenes/room2/untangle_portal.png 860 120 "17 19"
                  "32 32")

# The room is fully shown by frame 158; its portal (960, 500) is clicked at 186 and the second room is in
# place 0.5 s + 0.5 s later; its small portal (860, 120) is clicked at 276 and the puzzle is in place by
# 356. A drag is a press on a pin, moves while the button is held (the pin follows the pointer) and the
# release.
set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 100")
demo_click(walk 276 860 120)
list(APPEND walk "281 move 1000 20")
demo_play_input(tangled 356 ${walk})
demo_expect_pixels(${WORK_DIR}/tangled.png "548 470:0xFFD03030" "476 470:0xFFD03030" "607 289:0xFFE8D8B0"
                   "512 582:0xFFE8D8B0" "512 440:0xFF26302A" "394 582:0xFFD8B070" "20 120:0xFF2E3A2E")

set(one ${walk} "366 move 394 582" "367 down left" "370 move 450 600" "373 move 520 630" "376 move 600 660"
        "379 up left" "382 move 1000 20")
demo_play_input(dragged 388 ${one})
demo_expect_pixels(${WORK_DIR}/dragged.png "600 660:0xFFD8B070" "651 509:0xFFD03030" "476 470:0xFFD03030"
                   "512 440:0xFF26302A")

set(two ${one} "386 move 630 582" "387 down left" "390 move 560 610" "393 move 490 640" "396 move 420 660"
        "399 up left" "402 move 1000 20")
demo_play_input(solved 416 ${two})
demo_expect_pixels(${WORK_DIR}/solved.png "651 509:0xFFE8D8B0" "371 509:0xFFE8D8B0" "510 660:0xFFE8D8B0"
                   "607 289:0xFFE8D8B0" "512 440:0xFFA8F0B0" "470 400:0xFF2F6F3F" "600 660:0xFFD8B070"
                   "586 646:0xFF5A4632" "420 660:0xFFD8B070")

# The ring has no crossing once pin 4 passes (490, 640): the solved mark shows from frame 393 on. 200 ticks
# (125 frames) later the player leaves, and the room is fully shown 63 frames after that, by frame 585.
demo_play_input(back 600 ${two})
demo_expect_pixels(${WORK_DIR}/back.png "860 176:0xFF7CE38B" "846 162:0xFF1E3B2A" ${portal}
                   "512 360:0xFF9E5B3A" "620 176:0xFF4F3B2B" "740 176:0xFF4F3B2B")
