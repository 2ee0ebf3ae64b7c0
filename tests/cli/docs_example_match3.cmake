# docs/examples/match3 (docs/match3.md): "hotool check" passes it, and it plays: one figure dragged onto its
# neighbour makes a line of three, and the scene script's "e_m3_on_match" lights the lamp.
#
# Pixels from the example's pictures, positions and level (samples/demo/make-level.py): the board (320 x 320 at
# 512, 400) holds 5 x 5 cells of 64, cell (c, r) centred at (384 + 64c, 272 + 64r); the level's kinds, rows
# from the top, are 01320 12301 20132 01210 12021, and dragging the kind-3 figure of (3, 2) onto (2, 2) lines
# up kind 3 in column 2, rows 0 to 2. The lamp (64 x 96 at 512, 110) shows the diamond 6B625A unlit, FFD966
# lit.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The figure at (576, 400) is pressed on frame 60 and dragged 40 to the left by frame 62.
example_play(match3 80 "60 move 576 400" "60 down left" "62 move 536 400" "64 up left" "65 move 900 100")
demo_expect_pixels(${WORK_DIR}/match3.png "512 110:0xFFFFD966")
