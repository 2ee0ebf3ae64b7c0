# docs/examples/strategy-guide (docs/strategy-guide.md): "hotool check" passes it, and it plays: the book in
# the room opens the guide at its contents, and the right arrow turns to the first page of the first chapter,
# with its screenshot.
#
# Pixels from the example's pictures, positions and data/strategy_guide/guide.xml: the room's book (64 x 64 at
# 880, 40); the guide's page panel.png (800 x 560 at 512, 384) 2A2418, its arrows prev.png (440, 620) and
# next.png (584, 620), 48 x 48 with the diamonds C0A060 and 60C0A0 at their centres; the first page's first
# screenshot, lantern.png (160 x 120 in the slot sg_image_01 at 600, 240), with the diamond FFD966 at its centre.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The book is clicked on frame 60; the guide opens over half a second; the right arrow is clicked on frame 70.
set(input "")
demo_click(input 60 880 40)
demo_click(input 70 584 620)
list(APPEND input "73 move 1000 700")
example_play(strategy-guide 80 ${input})
demo_expect_pixels(${WORK_DIR}/strategy-guide.png "600 240:0xFFFFD966" "150 620:0xFF2A2418" "584 620:0xFF60C0A0"
                      "440 620:0xFFC0A060")
