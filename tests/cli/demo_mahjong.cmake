# The sample game's mahjong board behind the second room: the second room's portal (mahjong_portal.png 64 x 64
# at 400, 120: two tiles on a plate, make-shapes.py) leads to the board, whose script deals ten tiles once the
# scene is entered ("e_mahjong_reset" 1) on a grid of 3 columns by 2 rows, so that the tiles lie in three
# stacks. Clearing the board solves it: the finished mark shows and, back in the second room through the
# board's way back (the arrow at the bottom left, taken before the game goes back by itself two seconds after
# the board is cleared), so does the board's solved mark below its portal. Pixels come from the sample's
# pictures and positions:
# - the board's wall background.png (24303B with a diamond 2C3A48 reaching 256 from 512, 384) and its table
#   table.png 300 x 160 at (512, 400): the box 362 ... 661 by 320 ... 479, 3B2F25 with a diamond 4A3B2C;
# - cells 100 x 80 (a tile 108 x 168 less the offsets 8 and 8, half its height), so the board is as large as
#   the table (scale 1); a tile covers both rows of its column: a base tile of column c covers 354 + 100c ...
#   461 + 100c by 312 ... 479, its face the top-left 100 x 160 of it; each higher layer 8 further left and 8
#   higher. The point (374 + 100c, 392) lies on the face of column c's tile of every layer up to 9 (80 - 8
#   times the layer inside its right and lower edges) and on no face of another column below layer 10; ten
#   tiles stack at most 10 high, so a click there always takes the top tile of column c's stack. The faces
#   are sun B7950B, leaf 1E8449, water 2471A3 and the special star 6C3483, each with a lighter diamond,
#   shaded by the layer;
# - the finished mark (128 x 128 at 512, 660, 2F6F3F with a diamond A8F0B0) is hidden until the board is
#   cleared ("e_mj_on_finish" shows it): the wall shows there before;
# - the HUD's hint button (960, 40) marks the hint pair for 200 ticks from the latest request: the first tile
#   with hint_marker.png (48 x 48, FF4FD8 with a diamond FFFFFF) and its partner with hint_partner.png
#   (FFB84F with a diamond 00FF00), each centred on its tile's face; neither diamond colour is on the board
#   otherwise, so the centre of each diamond colour's pixels in the board's box is a point of a hinted tile;
# - the second room's wall 4F3B2B; the solved marks (solved_mark.png 32 x 32, 1E3B2A with a diamond 7CE38B
#   reaching 10.7 from its centre) at (160, 176), (280, 176) and (400, 176), hidden until their boards are
#   solved (the wall shows there; its own diamond is 256 around 512, 384, far from them).
# Every run replays the input from the start with the same seed and frame times, so the board and every
# hint of an earlier run come again at the same frames.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)
demo_drawn_points(portal ${SOURCE_DIR}/samples/demo/data/main/scenes/room2/mahjong_portal.png 400 120 "28 28"
                  "40 46")

set(DEMO_ENV HO_RANDOM_SEED=7)

# The content starts on frame 128 (lib/Demo.cmake). The first room's portal at frame 186 opens the second
# room, no board solved yet; its mahjong portal is clicked at 276; the board is fully shown by frame 361.
set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 100")
demo_play_input(room2 270 ${walk})
demo_expect_pixels(${WORK_DIR}/room2.png ${portal} "20 120:0xFF4F3B2B" "160 176:0xFF4F3B2B"
                   "280 176:0xFF4F3B2B" "400 176:0xFF4F3B2B")

demo_click(walk 276 400 120)
list(APPEND walk "281 move 900 100")
demo_play_input(board 380 ${walk})
# Outside the reach of any tile: the wall left of and below the right of the table (beyond the wall's
# diamond); the finished mark not shown.
demo_expect_pixels(${WORK_DIR}/board.png "200 384:0xFF24303B" "700 500:0xFF24303B" "512 660:0xFF24303B")
# Tiles lie on the table: part of the table's box is covered.
demo_count_colour(${WORK_DIR}/board.png 362 320 661 479 3B2F25 table)
demo_count_colour(${WORK_DIR}/board.png 362 320 661 479 4A3B2C diamond)
math(EXPR shown "${table} + ${diamond}")
if(NOT shown LESS 48000)
  message(FATAL_ERROR "board.png: the table is not covered by any tile (${shown} of 48000 pixels show it)")
endif()

# The centre of the pixels of one colour in a box of a picture (its TGA copy, as demo_count_colour reads it);
# OUT_X and OUT_Y empty when there is none. Only rows that hold the colour somewhere are walked pixel by pixel.
function(colour_centre picture x0 y0 x1 y1 colour out_x out_y)
  set(tga ${picture}.tga)
  execute_process(COMMAND ${HOTOOL} image convert ${picture} ${tga} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hotool image convert ${picture}: exit ${rc}")
  endif()
  file(READ ${tga} header LIMIT 18 HEX)
  string(SUBSTRING "${header}" 24 2 wlo)
  string(SUBSTRING "${header}" 26 2 whi)
  string(SUBSTRING "${header}" 28 2 hlo)
  string(SUBSTRING "${header}" 30 2 hhi)
  math(EXPR width "0x${whi} * 256 + 0x${wlo}")
  math(EXPR height "0x${hhi} * 256 + 0x${hlo}")
  string(TOLOWER "${colour}" colour)
  string(SUBSTRING "${colour}" 0 2 r)
  string(SUBSTRING "${colour}" 2 2 g)
  string(SUBSTRING "${colour}" 4 2 b)
  set(wanted "${b}${g}${r}")
  math(EXPR length "(${x1} - ${x0} + 1) * 3")
  set(n 0)
  set(sx 0)
  set(sy 0)
  foreach(y RANGE ${y0} ${y1})
    math(EXPR offset "18 + ((${height} - 1 - ${y}) * ${width} + ${x0}) * 3")
    file(READ ${tga} row OFFSET ${offset} LIMIT ${length} HEX)
    string(FIND "${row}" "${wanted}" somewhere)
    if(somewhere EQUAL -1)
      continue()
    endif()
    string(REGEX MATCHALL "......" pixels "${row}")
    set(x ${x0})
    foreach(p ${pixels})
      if(p STREQUAL wanted)
        math(EXPR n "${n} + 1")
        math(EXPR sx "${sx} + ${x}")
        math(EXPR sy "${sy} + ${y}")
      endif()
      math(EXPR x "${x} + 1")
    endforeach()
  endforeach()
  if(n EQUAL 0)
    set(${out_x} "" PARENT_SCOPE)
    set(${out_y} "" PARENT_SCOPE)
    return()
  endif()
  math(EXPR cx "${sx} / ${n}")
  math(EXPR cy "${sy} / ${n}")
  set(${out_x} ${cx} PARENT_SCOPE)
  set(${out_y} ${cy} PARENT_SCOPE)
endfunction()

# The hint button at frame 390 marks a free pair (screenshot at 396); the first tile is clicked at 400 and its
# partner at 404: they match and leave the board at once, exploding over 0.98 s (62 frames). By frame 520,
# once the hint's marks are gone too (200 ticks, 125 frames, after its request), the places of both show
# something else than on the dealt board: the table, or the tile below in the stack, which is shaded for a
# lower layer.
set(play ${walk})
demo_click(play 390 960 40)
list(APPEND play "393 move 900 100")
demo_play_input(hint 396 ${play})
colour_centre(${WORK_DIR}/hint.png 270 220 700 560 FFFFFF ax ay)
colour_centre(${WORK_DIR}/hint.png 270 220 700 560 00FF00 bx by)
if(ax STREQUAL "" OR bx STREQUAL "")
  message(FATAL_ERROR "hint.png: no hinted pair on the dealt board")
endif()
demo_click(play 400 ${ax} ${ay})
demo_click(play 404 ${bx} ${by})
list(APPEND play "407 move 900 100")
demo_play_input(pair 520 ${play})
pixel(${WORK_DIR}/board.png ${ax} ${ay} before_a)
pixel(${WORK_DIR}/board.png ${bx} ${by} before_b)
pixel(${WORK_DIR}/pair.png ${ax} ${ay} after_a)
pixel(${WORK_DIR}/pair.png ${bx} ${by} after_b)
if(after_a STREQUAL before_a OR after_b STREQUAL before_b)
  message(FATAL_ERROR "pair.png: a tile of the hinted pair is still there (${ax} ${ay}: ${before_a} -> ${after_a}, "
                      "${bx} ${by}: ${before_b} -> ${after_b})")
endif()

# Then the tops of the stacks pair by pair, columns 0 and 2, 0 and 1, 1 and 2, one click every 4 frames from
# frame 410 for CYCLES rounds: the free tiles are always among the three tops, so a round tries every free
# pair. A stuck board reshuffles by itself once the last explosion is over; with two tiles left (the centre
# stack, dealt last) the upper one slides to the free column beside it.
set(CYCLES 20)
set(frame 410)
foreach(round RANGE 1 ${CYCLES})
  foreach(column 0 1 2)
    math(EXPR x "374 + 100 * ${column}")
    demo_click(play ${frame} ${x} 392)
    math(EXPR frame "${frame} + 4")
  endforeach()
endforeach()
# The board is cleared about frame 510 (nine rounds); once the last explosion is over (by 590, before the game
# goes back to the second room by itself two seconds after the clearing, about 645) the table's box shows the
# table alone, and the finished mark shows. The clicks of the later rounds are left out: the pointer leaves the
# table at 586.
set(cleared "")
foreach(line ${play})
  if(line MATCHES "^([0-9]+) " AND CMAKE_MATCH_1 LESS 586)
    list(APPEND cleared "${line}")
  endif()
endforeach()
list(APPEND cleared "586 move 900 100")
demo_play_input(finished 590 ${cleared})
demo_count_colour(${WORK_DIR}/finished.png 362 320 661 479 3B2F25 table)
demo_count_colour(${WORK_DIR}/finished.png 362 320 661 479 4A3B2C diamond)
math(EXPR shown "${table} + ${diamond}")
if(NOT shown EQUAL 48000)
  message(FATAL_ERROR "finished.png: ${shown} of the table's 48000 pixels show it after the clicks")
endif()
demo_expect_pixels(${WORK_DIR}/finished.png "512 660:0xFFA8F0B0" "460 620:0xFF2F6F3F")

# The way back (portal.png, an arrow 64 x 64 at 64, 700) at frame 600, before the game goes back by itself:
# the second room again 100 frames on, with the board's solved mark below its portal and the marks of the two
# match-3 boards still hidden.
set(back ${cleared})
demo_click(back 600 64 700)
list(APPEND back "605 move 700 100")
demo_play_input(back 700 ${back})
demo_expect_pixels(${WORK_DIR}/back.png ${portal} "400 176:0xFF7CE38B" "385 161:0xFF1E3B2A"
                   "160 176:0xFF4F3B2B" "280 176:0xFF4F3B2B")
