# The sample game's match-3 board behind the second room: the room's portal leads to the second room, whose
# small portal leads to the board; one figure dragged onto its neighbour makes a line of three, which goes
# away, the column refills from its spawner and the script's "e_m3_on_match" lights the lamp. That first line
# solves the board: the lit lamp is its win state, two seconds later the game goes back to the second room by
# itself, and there the solved mark shows below the board's portal. The random draws of the spawners come from
# HO_RANDOM_SEED. Pixels come from the sample's pictures, positions and level (make-level.py):
# - the board (board.png 320 x 320 at 512, 400) holds 5 x 5 cells of 64: cell (c, r) is centred at
#   (384 + 64c, 272 + 64r); a figure is its kind's picture, 56 x 56 with a diamond of a third of its height,
#   so the cell's centre shows the diamond: kind 0 ember F1948A, 1 leaf A9DFBF, 2 water AED6F1, 3 sun F9E79F;
# - the level's kinds, rows from the top: 01320, 12301, 20132, 01210, 12021; the spawners of row 0 draw kinds
#   0, 1 and 2 only;
# - the lamp (64 x 96 at 512, 110): unlit diamond 6B625A, lit FFD966;
# - the second room's wall 4F3B2B and its portal to the board (lanterns_portal.png 64 x 64 at 160, 120: the
#   board's four gems on a plate, make-shapes.py);
# - the solved mark (solved_mark.png 32 x 32, 1E3B2A with a diamond 7CE38B reaching 10.7 from its centre) at
#   (160, 176), hidden until the board is solved: its centre shows the diamond, the pixel at (145, 161), 14.5
#   from its centre both ways, the border; the marks of the other boards (280, 176 and 400, 176) stay hidden,
#   showing the wall 4F3B2B (the wall's own diamond is 256 around 512, 384, far from them).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
demo_drawn_points(portal ${SOURCE_DIR}/samples/demo/data/main/scenes/room2/lanterns_portal.png 160 120 "21 21"
                  "43 43" "32 32")

set(kinds F1948A A9DFBF AED6F1 F9E79F)
set(level 01320 12301 20132 01210 12021)

# The content starts on frame 128, after the splash (lib/Demo.cmake). The runs' random numbers are seeded by
# HO_RANDOM_SEED=7.
set(DEMO_ENV HO_RANDOM_SEED=7)

function(cell_point column row out)
  math(EXPR x "384 + 64 * ${column}")
  math(EXPR y "272 + 64 * ${row}")
  set(${out} "${x} ${y}" PARENT_SCOPE)
endfunction()

# The expected colour of the cell's centre for the level's kind there.
function(level_colour column row out)
  list(GET level ${row} line)
  string(SUBSTRING ${line} ${column} 1 kind)
  list(GET kinds ${kind} colour)
  set(${out} "0xFF${colour}" PARENT_SCOPE)
endfunction()

# The room's portal at frame 186 opens the second room (fully shown about 80 frames later); its portal to the
# board at frame 276; the board is fully shown by frame 361, its figures as the level lays them out.
set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 100")
demo_click(walk 276 160 120)
list(APPEND walk "281 move 900 100")

# The sun of column 3, row 2 is pressed at frame 376 and dragged 40 pixels left: it changes places with the
# leaf of column 2, which makes the line of suns in column 2, rows 0 to 2. The swap takes 9 ticks, the line
# implodes over 100 more, then the spawner of column 2 refills it one figure at a time (speed 8, 8 ticks a
# cell): all at rest by frame 506, before the board starts closing two seconds after the line (about 515).
set(drag ${walk} "376 move 576 400" "376 down left" "379 move 536 400" "382 up left" "384 move 900 100")
demo_play_input(matched 506 ${drag})
set(expected "512 110:0xFFFFD966" "576 400:0xFFA9DFBF")
foreach(row RANGE 4)
  foreach(column RANGE 4)
    cell_point(${column} ${row} point)
    separate_arguments(xy UNIX_COMMAND "${point}")
    pixel(${WORK_DIR}/matched.png ${xy} value)
    if(value STREQUAL "0xFFF9E79F")
      message(FATAL_ERROR "matched.png: a sun is left at column ${column}, row ${row}")
    endif()
    if(column EQUAL 2 AND row LESS 3)
      # Refilled by the spawner: one of the kinds it draws.
      if(NOT value MATCHES "^0xFF(F1948A|A9DFBF|AED6F1)$")
        message(FATAL_ERROR "matched.png: column 2, row ${row} is '${value}', not a refilled figure")
      endif()
    elseif(NOT (column EQUAL 3 AND row EQUAL 2))
      level_colour(${column} ${row} colour)
      list(APPEND expected "${point}:${colour}")
    endif()
  endforeach()
endforeach()
demo_expect_pixels(${WORK_DIR}/matched.png ${expected})

# Back in the second room by itself (closed and opened again by frame 616), with its portal to the board and
# the board's solved mark below it.
demo_play_input(back 616 ${drag})
demo_expect_pixels(${WORK_DIR}/back.png "20 120:0xFF4F3B2B" ${portal} "512 360:0xFF9E5B3A" "160 176:0xFF7CE38B"
                   "145 161:0xFF1E3B2A" "280 176:0xFF4F3B2B" "400 176:0xFF4F3B2B")
