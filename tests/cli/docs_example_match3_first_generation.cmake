# docs/examples/match3-first-generation (docs/match3-first-generation.md): "hotool check" passes it, and it
# plays: the script describes the board in "#mg_match3Properties", a drag lines up three figures, they burst,
# and the engine's "onMove" shows the solved mark.
#
# Pixels from the example's pictures, positions and script: the table (320 x 320 at 512, 400) holds 5 x 5 cells
# of 64, cell (c, r) centred at (384 + 64c, 272 + 64r); the kinds, rows from the top, are 00230 23012 30123
# 12301 01230 (0 ember, 1 leaf, 2 water, 3 sun), so the ember of (2, 1) dragged up changes places with the
# water of (2, 0) and the top row reads ember, ember, ember. The solved mark (128 x 128 at 512, 660: 2F6F3F with
# a diamond A8F0B0 at its centre) is hidden until then.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The ember at (512, 336) is pressed on frame 60 and dragged 40 up by frame 62.
example_play(match3-first-generation 80 "60 move 512 336" "60 down left" "62 move 512 296" "64 up left"
             "65 move 900 100")
demo_expect_pixels(${WORK_DIR}/match3-first-generation.png "512 660:0xFFA8F0B0" "460 620:0xFF2F6F3F")
