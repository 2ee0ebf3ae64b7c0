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
# - the finished mark (128 x 128 at 512, 660, 2F6F3F with a diamond A8F0B0) is hidden until the board is
#   cleared ("e_mj_on_finish" shows it): the wall shows there before;
# - the HUD's hint button (960, 40) marks the hint pair for 200 ticks from the latest request: the first tile
#   with hint_marker.png (48 x 48, FF4FD8 with a diamond FFFFFF) and its partner with hint_partner.png
#   (FFB84F with a diamond 00FF00), each centred on its tile's face; neither diamond colour is on the board
#   otherwise, so the centre of each diamond colour's pixels in the board's box is a point of a hinted tile.
#   A board with no free pair (while the tiles of the last match explode, then slide or reshuffle) gets no
#   mark.
# Every run replays the input from the start with the same seed and frame times, so the board and every
# hint of an earlier run come again at the same frames.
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

# Pair by pair: the hint button at frame F, the marks found on the screenshot of F + 6, the first tile
# clicked at F + 10 and its partner at F + 14, the next hint at F + 20 (a match takes its tiles off the
# board at once, so the next free pair can be hinted while they explode). A hint without marks while tiles
# are left means a stuck board: the explosions' 100 ticks (63 frames), then the slide of the last two
# tiles, or a reshuffle's two moves of 0.3 s (19 frames each); the hint is asked again 130 frames later,
# once all of that is over.
set(play ${walk})
set(frame 390)
set(pairs 0)
set(waits 0)
set(late_shots "")
while(pairs LESS 6)
  set(ask ${play})
  demo_click(ask ${frame} 960 40)
  math(EXPR away "${frame} + 3")
  math(EXPR shot "${frame} + 6")
  list(APPEND ask "${away} move 900 100")
  demo_play_input(hint_${frame} ${shot} ${ask})
  list(APPEND late_shots "${shot}:hint_${frame}")
  colour_centre(${WORK_DIR}/hint_${frame}.png 290 230 700 560 FFFFFF ax ay)
  colour_centre(${WORK_DIR}/hint_${frame}.png 290 230 700 560 00FF00 bx by)
  if(ax STREQUAL "" OR bx STREQUAL "")
    math(EXPR waits "${waits} + 1")
    if(waits GREATER 3)
      message(FATAL_ERROR "hint_${frame}.png: no hinted pair after ${pairs} pairs, and none after three waits")
    endif()
    math(EXPR frame "${frame} + 130")
    continue()
  endif()
  math(EXPR first "${frame} + 10")
  math(EXPR second "${frame} + 14")
  math(EXPR rest "${frame} + 17")
  demo_click(ask ${first} ${ax} ${ay})
  demo_click(ask ${second} ${bx} ${by})
  list(APPEND ask "${rest} move 900 100")
  set(play ${ask})
  math(EXPR pairs "${pairs} + 1")
  math(EXPR frame "${frame} + 20")
  if(pairs EQUAL 1)
    # The first pair: their places on the board before, checked once their explosion is over.
    pixel(${WORK_DIR}/board.png ${ax} ${ay} before_a)
    pixel(${WORK_DIR}/board.png ${bx} ${by} before_b)
    set(pair1 "${ax};${ay};${bx};${by}")
    math(EXPR pair1_over "${second} + 70")
  endif()
endwhile()
# The board cleared by its sixth pair, once the last explosion is over and the last hint's marks are gone
# (200 ticks, 125 frames, after its request): the table's box shows the table alone, and the finished mark
# shows.
math(EXPR end "${frame} + 115")
demo_play_input(finished ${end} ${play})
demo_count_colour(${WORK_DIR}/finished.png 352 280 671 519 3B2F25 table)
demo_count_colour(${WORK_DIR}/finished.png 352 280 671 519 4A3B2C diamond)
math(EXPR shown "${table} + ${diamond}")
if(NOT shown EQUAL 76800)
  message(FATAL_ERROR "finished.png: ${shown} of the table's 76800 pixels show it after the board is cleared")
endif()
demo_expect_pixels(${WORK_DIR}/finished.png "512 660:0xFFA8F0B0" "460 620:0xFF2F6F3F")
# The first pair's tiles are gone once their explosion is over (0.98 s, 62 frames): the table or a tile of
# another place shows where they were, so the colour there changes. The first hint screenshot taken 70
# frames after the pair's second click or later shows it (the finished board when there is none).
set(late finished)
foreach(shot ${late_shots})
  string(REPLACE ":" ";" parts ${shot})
  list(GET parts 0 at)
  list(GET parts 1 name)
  if(NOT at LESS pair1_over)
    set(late ${name})
    break()
  endif()
endforeach()
list(GET pair1 0 ax)
list(GET pair1 1 ay)
list(GET pair1 2 bx)
list(GET pair1 3 by)
pixel(${WORK_DIR}/${late}.png ${ax} ${ay} after_a)
pixel(${WORK_DIR}/${late}.png ${bx} ${by} after_b)
if(after_a STREQUAL before_a OR after_b STREQUAL before_b)
  message(FATAL_ERROR "${late}.png: a tile of the first pair is still there (${ax} ${ay}: ${before_a} -> ${after_a}, "
                      "${bx} ${by}: ${before_b} -> ${after_b})")
endif()
