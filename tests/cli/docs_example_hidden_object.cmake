# docs/examples/hidden-object (docs/hidden-object.md): "hotool check" passes it, and it plays. Its attic calls
# "ho_do_init 0 4 1" with the group "ho_iteration_1" holding every object, so the list shows the four entries
# and the scene waits for the player instead of finishing at once.
#
# Pixels from the example's pictures and positions: the wall (1024x768 at 512, 384) 3B2F45 with a diamond
# 2A2133 reaching 256 from its centre; the key (56x40 at 200, 200: |200 - 512| + |200 - 384| = 496, wall once
# it is gone); the cup (48x48 at 760, 160) with the diamond A89F86 at its centre; the "done" sign (240x80 at
# 512, 330) 2F5D3A with a diamond B8E986, hidden until the scene finishes (512, 330 is then the wall's
# diamond). The list: four entries forced into the order key, cup, book, shard fill a grid of two columns of
# 168 and two rows of 23 around 512, 711, row 0 the lower one, so the key's word is centred on 428, 722.5; its
# strike line, once the key is found, is the HUD's strikeout.png (C03030), 4 high, 8 below the word's top
# (722.5 - 10), from the word's left edge over its width + 20: rows 720.5 to 724.5 through the word's centre.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The key is clicked on frame 60; its found animation and strike-out take well under the 40 frames (400
# ticks) that follow.
set(input "")
demo_click(input 60 200 200)
list(APPEND input "63 move 1000 100")
example_play(hidden-object 100 ${input})
demo_expect_pixels(${WORK_DIR}/hidden-object.png "200 200:0xFF3B2F45" "760 160:0xFFA89F86" "512 330:0xFF2A2133"
                      "428 722:0xFFC03030")
