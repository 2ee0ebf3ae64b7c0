# The sample game's first-generation match-3 board: from the room through its portal to the second room,
# through the orchard's portal there (64 x 64 at 280, 120) to the board "match3_orchard". A drag that makes
# no line swaps two figures and runs them back; a drag that lines up three embers removes them and the
# spawners refill the top row. That first line solves the board: its solved mark shows, two seconds later the
# game goes back to the second room by itself, and there the board's mark shows below its portal. The random
# draws of the spawners come from HO_RANDOM_SEED. Pixels come from the sample's pictures, positions and script
# (match3_orchard.scene, match3_orchard.script):
# - the table (table.png 320 x 320 at 512, 400) holds 5 x 5 cells of 64: cell (c, r) is centred at
#   (384 + 64c, 272 + 64r); a figure is its kind's picture, 56 x 56, drawn centred on its cell, whose centre
#   shows the picture's diamond: kind 0 ember F1948A, 1 leaf A9DFBF, 2 water AED6F1, 3 sun F9E79F;
# - the script lays out the kinds, rows from the top, 00230 23012 30123 12301 01230; the top row are spawners,
#   and embers have no drop chance, so a spawner never drops one;
# - the board's solved mark (solved.png 128 x 128 at 512, 660: 2F6F3F with a diamond A8F0B0 reaching 42.7 from
#   its centre), hidden until the first line: the wall 2B2418 shows there before (its own diamond is 256 around
#   512, 384: 276 away); (460, 620) is 52 and 40 from the mark's centre, outside its diamond;
# - the second room's portal to the board (orchard_portal.png 64 x 64 at 280, 120: a fruit tree on a plate,
#   make-shapes.py); its solved mark (solved_mark.png 32 x 32, 1E3B2A with a diamond 7CE38B reaching 10.7 from
#   its centre) at (280, 176) is hidden until the board is solved (the wall 4F3B2B shows there): its centre
#   shows the diamond, (265, 161) the border.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(DEMO_ENV HO_RANDOM_SEED=11)
demo_drawn_points(portal ${SOURCE_DIR}/samples/demo/data/main/scenes/room2/orchard_portal.png 280 120 "32 20"
                  "32 50")

set(kinds F1948A A9DFBF AED6F1 F9E79F)
set(level 00230 23012 30123 12301 01230)

function(cell_point column row out)
  math(EXPR x "384 + 64 * ${column}")
  math(EXPR y "272 + 64 * ${row}")
  set(${out} "${x} ${y}" PARENT_SCOPE)
endfunction()

function(level_colour column row out)
  list(GET level ${row} line)
  string(SUBSTRING ${line} ${column} 1 kind)
  list(GET kinds ${kind} colour)
  set(${out} "0xFF${colour}" PARENT_SCOPE)
endfunction()

# Every cell as the script lays it out.
set(laid_out "")
foreach(row RANGE 4)
  foreach(column RANGE 4)
    cell_point(${column} ${row} point)
    level_colour(${column} ${row} colour)
    list(APPEND laid_out "${point}:${colour}")
  endforeach()
endforeach()

# The room's portal at frame 186 opens the second room (in place by about 266); its portal to the board at
# frame 276; the board is in place by frame 356, loaded on its first update.
set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 100")
demo_click(walk 276 280 120)
list(APPEND walk "281 move 900 100")
demo_play_input(ready 356 ${walk})
demo_expect_pixels(${WORK_DIR}/ready.png ${laid_out})

# The leaf of (0, 3) is pressed at frame 376 and dragged 40 pixels right (past a fifth of the cell diagonal,
# 18.1): it changes places with the water of (1, 3), which makes no pattern, so both run back (3 ticks there,
# 3 back, a landing bounce of about 30 ticks); by frame 440 the board is as laid out again.
set(no_line ${walk} "376 move 384 464" "376 down left" "379 move 424 464" "382 up left" "384 move 900 100")
demo_play_input(no_line 440 ${no_line})
demo_expect_pixels(${WORK_DIR}/no_line.png ${laid_out} "512 660:0xFF2B2418")

# The ember of (2, 1) is pressed at frame 456 and dragged 40 pixels up: it changes places with the water of
# (2, 0) and the top row reads ember, ember, ember: the three implode (19 ticks) and go, and the spawners drop
# new figures into the row (a cell's height above, 3 ticks down, then the bounce). By frame 576, before the
# board starts closing two seconds after the line (about 585), it is at rest and full: every cell shows a
# figure, and none of the three cells of the line shows an ember.
set(line ${no_line} "456 move 512 336" "456 down left" "459 move 512 296" "462 up left" "464 move 900 100")
demo_play_input(line 576 ${line})
foreach(row RANGE 4)
  foreach(column RANGE 4)
    cell_point(${column} ${row} point)
    separate_arguments(xy UNIX_COMMAND "${point}")
    pixel(${WORK_DIR}/line.png ${xy} value)
    if(row EQUAL 0 AND column LESS 3)
      if(NOT value MATCHES "^0xFF(A9DFBF|AED6F1|F9E79F)$")
        message(FATAL_ERROR "line.png: top row, column ${column} is '${value}', not a dropped leaf, water or sun")
      endif()
    elseif(NOT value MATCHES "^0xFF(F1948A|A9DFBF|AED6F1|F9E79F)$")
      message(FATAL_ERROR "line.png: column ${column}, row ${row} is '${value}', not a figure")
    endif()
  endforeach()
endforeach()
# The line solved the board: its solved mark shows.
demo_expect_pixels(${WORK_DIR}/line.png "512 660:0xFFA8F0B0" "460 620:0xFF2F6F3F")

# Back in the second room by itself (in place by frame 690), with the board's solved mark below its portal and
# the marks of the other two boards still hidden.
demo_play_input(back 690 ${line})
demo_expect_pixels(${WORK_DIR}/back.png ${portal} "280 176:0xFF7CE38B" "265 161:0xFF1E3B2A"
                   "160 176:0xFF4F3B2B" "400 176:0xFF4F3B2B")
