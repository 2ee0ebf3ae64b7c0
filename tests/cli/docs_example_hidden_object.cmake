# docs/examples/hidden-object (docs/hidden-object.md): "hotool check" passes it, and it plays to its end. Its
# attic calls "ho_do_init 0 4 1" with the group "ho_iteration_1" holding every object, so the list shows the
# four entries and waits for the player instead of finishing at once: the objects clicked are found (had the
# list finished at once, they would have no entry and stay); once the last piece of the shard is found the
# engine calls "ho_finished", which shows the "done" sign.
#
# Pixels from the example's pictures and positions: the wall (1024x768 at 512, 384) 3B2F45 with a diamond
# 2A2133 reaching 256 from its centre; the key (56x40 at 200, 200: |200 - 512| + |200 - 384| = 496, wall once
# it is gone), the cup (48x48 at 760, 160: 472), the book (64x48 at 420, 480: 188, the wall's diamond), the
# shard's pieces (40x40 at 300, 560: 388 and at 850, 450: 404); the "done" sign (240x80 at 512, 330) 2F5D3A
# with a diamond B8E986 reaching 26 from its centre. The list: four entries forced into the order key, cup,
# book, shard fill a grid of two columns of 168 and two rows of 23 around 512, 711, row 0 the lower one, so the
# key's word is centred on 428, 722.5; its strike line, once the key is found, is the HUD's strikeout.png
# (C03030), 4 high, 8 below the word's top (722.5 - 10), from the word's left edge over its width + 20: rows
# 720.5 to 724.5 through the word's centre. A finished list stays drawn with its words struck out.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The objects are clicked four frames apart from frame 60 on, the shard's second piece on frame 76; the found
# animations and strike lines take well under the 44 frames (440 ticks) that follow.
set(input "")
demo_click(input 60 200 200)
demo_click(input 64 760 160)
demo_click(input 68 420 480)
demo_click(input 72 300 560)
demo_click(input 76 850 450)
list(APPEND input "79 move 1000 100")
example_play(hidden-object 120 ${input})
demo_expect_pixels(${WORK_DIR}/hidden-object.png "200 200:0xFF3B2F45" "760 160:0xFF3B2F45" "420 480:0xFF2A2133"
                      "300 560:0xFF3B2F45" "850 450:0xFF3B2F45" "512 330:0xFFB8E986" "402 300:0xFF2F5D3A"
                      "428 722:0xFFC03030")
