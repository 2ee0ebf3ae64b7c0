# docs/examples/mahjong (docs/mahjong.md): "hotool check" passes it, and it plays: the board is dealt when the
# scene is entered, and a click on a free tile selects it, which the engine tells the script
# ("e_mj_on_select" shows the sign above the board).
#
# Pixels from the example's pictures, positions and script: the wall (1024 x 768) 24303B with a diamond 2C3A48
# reaching 256 from 512, 384; the table (300 x 160 at 512, 400) 3B2F25 with a diamond 4A3B2C; cells of 100 x 80
# (a tile 108 x 168 less the offsets 8 and 8, half its height) in 3 columns and 2 rows, so that a tile covers
# both rows of its column and ten tiles lie in three stacks; the point (374 + 100c, 392) lies on the face of
# column c's top tile, whatever the stack's height (each layer 8 further up and left), so it shows a face,
# not the table. The top tile of column 0 is always free: its cells have no left neighbour. The sign (64 x 64
# at 512, 200: E67E22 with a diamond FFD0A0 at its centre) is hidden until a tile is selected (the wall's
# diamond shows there), and the finished mark (at 512, 660) until the board is cleared.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

set(input "")
demo_click(input 60 374 392)
list(APPEND input "63 move 900 100")
example_play(mahjong 66 ${input})
demo_expect_pixels(${WORK_DIR}/mahjong.png "512 200:0xFFFFD0A0" "512 660:0xFF24303B")
foreach(x 374 474 574)
  pixel(${WORK_DIR}/mahjong.png ${x} 392 value)
  if(value MATCHES "^0xFF(3B2F25|4A3B2C|2C3A48|24303B)$")
    message(FATAL_ERROR "mahjong.png: no tile at ${x} 392 (${value})")
  endif()
endforeach()
