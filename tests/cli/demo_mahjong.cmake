# The sample game's mahjong board behind the second room: the second room's portal (64 x 64 at 400, 120, a
# diamond D973A7) leads to the board, whose script deals twelve tiles once the scene is entered ("e_mahjong_reset"
# 2). Pixels come from the sample's pictures and positions:
# - the board's wall background.png (24303B with a diamond 2C3A48) and its table table.png 320 x 240 at
#   (512, 400): the box 352 ... 671 by 280 ... 519, 3B2F25 with a diamond 4A3B2C;
# - 8 columns by 6 rows of cells 40 x 40 (a face 60 x 90 less the offsets 20 and 10): a base tile at column
#   c, row r covers 332 + 40c ... 391 + 40c by 270 + 40r ... 359 + 40r, each higher layer 20 further left
#   and 10 higher; the faces are sun B7950B, leaf 1E8449, water 2471A3 and the special star 6C3483, each
#   with a lighter diamond, shaded by the layer (so only the special face's diamond colours are counted
#   where unshaded: the top layer);
# - the finished mark (128 x 128 at 512, 660) is hidden until the board is cleared: the wall shows there.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)

set(DEMO_ENV HO_RANDOM_SEED=7)

# The content starts on frame 128 (lib/Demo.cmake). The first room's portal at frame 186 opens the second
# room; its mahjong portal is clicked at 276; the board is fully shown by frame 361.
set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 100")
demo_play_input(room2 270 ${walk})
demo_expect_pixels(${WORK_DIR}/room2.png "400 120:0xFFD973A7" "20 120:0xFF4F3B2B")

demo_click(walk 276 400 120)
list(APPEND walk "281 move 900 100")
demo_play_input(board 380 ${walk})
# Outside the reach of any tile: the wall and the table's lower right corner; the finished mark not shown.
demo_expect_pixels(${WORK_DIR}/board.png "200 384:0xFF24303B" "668 516:0xFF3B2F25" "512 660:0xFF24303B")
# Tiles lie on the table: part of the table's box is covered, and no more than twelve tiles can cover.
demo_count_colour(${WORK_DIR}/board.png 352 280 671 519 3B2F25 table)
demo_count_colour(${WORK_DIR}/board.png 352 280 671 519 4A3B2C diamond)
math(EXPR shown "${table} + ${diamond}")
if(NOT shown LESS 76800)
  message(FATAL_ERROR "board.png: the table is not covered by any tile (${shown} of 76800 pixels show it)")
endif()
# Twelve tiles of 60 x 90 cover at most 12 x 5400 pixels of it.
if(shown LESS 12000)
  message(FATAL_ERROR "board.png: more of the table is covered than twelve tiles can (${shown} of 76800 pixels show)")
endif()
