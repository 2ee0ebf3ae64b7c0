# docs/examples/credits (docs/credits.md): "hotool check" passes it, and it plays: the credits roll up from
# credits.xml, and once the last line has left the top "e_on_end_credits" shows "The End".
#
# Pixels from the example's pictures, positions and script: the backdrop is plain 141A2A; the target stands at
# y 700 and "#e_vertical_offset" is 48, so line i of the workbook's seven rows starts at 700 + 48 i, the last at
# 1036 (a box of one font line, 21 high); "#e_speed" 4 lifts every line 4 units a tick, so the last one is
# above the top (y + 10.5 < -10) after 265 ticks from the scene's start (frame 45). "The End" (128 x 64 at
# 512, 384: 3A2A10 with a diamond F0C060 of radius 21) is hidden until then.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

example_play(credits 80)
demo_expect_pixels(${WORK_DIR}/credits.png "512 384:0xFFF0C060" "452 356:0xFF3A2A10" "20 20:0xFF141A2A")
