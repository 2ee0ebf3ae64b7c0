# docs/examples/interactive-hidden-object (docs/interactive-hidden-object.md): "hotool check" passes it, and
# it plays: the two pieces of the key are picked into the bar, the whole key is taken from the bar and used on
# the lock, and with every item used the scene calls "iho_finished", which shows the "done" sign.
#
# Pixels from the example's pictures and positions: the wall (1024x768 at 512, 384) 2E3A2B with a diamond
# 233020 reaching 256 from its centre; the first piece at 200, 220 (|200 - 512| + |220 - 384| = 476: the wall
# once it is picked); the lock (96x96 at 512, 300) with the diamond C8C8D2 at its centre; the "done" sign
# (240x80 at 512, 480) with the diamond B8E986 at its centre. The bar: the HUD's panel (512x154 at 512, 691)
# 1C2430 with a diamond 27364A of radius 51 at its centre, where the one item of the bar stands (the bar is
# half the game's width, centred, 0.2 of its height at its bottom: 256..768 x 614.4..768, five places of
# 102.4, one item centred) until it is used.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The pieces are clicked on frames 60 and 64; each flies into the item for 1.5 seconds
# ("hud.inventory.picking_anim_time"), so the key is whole once the second has arrived, after frame 79. It is
# taken from the bar on frame 85 and used on the lock on frame 90; it shrinks away over 20 ticks.
set(input "")
demo_click(input 60 200 220)
demo_click(input 64 820 300)
list(APPEND input "67 move 1000 100")
demo_click(input 85 512 691)
demo_click(input 90 512 300)
list(APPEND input "93 move 1000 100")
example_play(interactive-hidden-object 100 ${input})
demo_expect_pixels(${WORK_DIR}/interactive-hidden-object.png "200 220:0xFF2E3A2B" "512 300:0xFFC8C8D2"
                      "512 480:0xFFB8E986" "512 691:0xFF27364A")
