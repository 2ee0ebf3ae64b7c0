# The sample game played from the first start to the credits and back to the start screen: the test of
# record of the whole story. It is split into runs at the game's save points, as a player who quits and comes
# back plays it: the first run types the player's name, opens the door with the coin, clears the cellar and
# quits with the HUD's quit button; every later run starts the game again in the same state, where the start
# screen has the name filled in and its button continues in the second room, solves one thing and ends there
# (the room change back to the second room saved the game). Each run starts from a copy of the state the one
# before left, so that a run is repeated alike and its screenshot, taken on its last frame, is its own. Frames
# are 16 ms, the random draws seeded (HO_RANDOM_SEED 7); no winning input below depends on a draw: the
# match-3 boards are laid out by their levels and solved by their first line (the spawners' draws only refill
# it), the bubble shooter loads only red, the ball chain has one kind of ball, the untangle puzzle has fixed
# points, and the mahjong input clicks rounds of the three free places that clear any deal. The software
# renderer draws on the game's own thread (LP_NUM_THREADS 0): the whole test runs on about one core, which
# costs less processor time than handing each frame to renderer threads.
#
# Frames and pixels come from the other demo tests, which explain them from the sample's pictures and
# positions (lib/Demo.cmake for the timeline: frame N here is N + 6 of the run, after the start screen):
# - the first run is demo_ho.cmake's walk: coin at 186, portal 396, the coin on the door 578/586, the cellar
#   606, its nine objects 686 to 978; the game is back in the second room about 1076, the pointer goes into
#   the bar's zone at 1146, the bar is in 70 ticks later; the quit button (40, 40) is clicked at 1216 and the
#   game ends on its release (1218), which is the screenshot: the second room's wall 4F3B2B, the open door
#   (0D0D0D, diamond 6FA8DC), the amulet in the bar's first slot (3BC98E with a diamond E8F5A0), and at the
#   credits portal's place (960, 640: 448 + 256 from the wall's centre, outside its diamond) the wall: the
#   portal stays hidden until the amulet is found and the six games are solved;
# - a continuing run clicks the start button at 131 (lib/Demo.cmake without the typing); the rooms arrive
#   and open the saved second room, which is fully shown by 190. The mini-game runs are the demo tests'
#   inputs 75 frames (120 ticks, the same phase of the 1.6 ticks of a frame) earlier than there, where the
#   second room was entered through the first room's portal at 186: the game's portal at 201 in place of 276;
#   each ends back in the second room with the game's solved mark (solved_mark.png 32x32 at the portal's x,
#   176: 1E3B2A with a diamond 7CE38B, so its centre shows 7CE38B and 14 left and up from it 1E3B2A) shown
#   beside the marks of the games solved before;
# - the credits run: the portal (credits_portal.png 64x64 at 960, 640: 4A2A5A with a diamond C89FE8 reaching
#   21 from its centre, so 935, 615 shows 4A2A5A) now shows; it is clicked at 201. The credits roll up from
#   credits.xml: the backdrop credits/background.png is plain 141A2A; titles (bold style) in the title
#   template's colour FFE080, names in the text template's B0D0FF, centred on x 512 and vertically on their
#   y. The target stands at y 700 and "#e_vertical_offset" is 48, so line i (the workbook rows 1 to 7: title,
#   a row skipped by "ss:Index" 3, title, two names, a row skipped by "ss:Index" 7, title) starts at
#   700 + 48 i; "#e_speed" 2 lifts every line 2 units a tick. The roll starts when the credits scene is
#   entered, 58 ticks after the click (the second room's 0.5-s close, then the switch). At frame 301 (102
#   ticks) the first title stands at 748 - 204 = 544, the skipped row at 592, "Story and Pictures" at 640;
#   each band below reaches 12 units (6 ticks) either way. The last line (700 + 48 x 7 = 1036, a box of one
#   font line, 21 high) has left the top (y + 10.5 < -10) after 529 ticks, at frame 569: at 531 (470 ticks)
#   it stands at 96, "The End" (the_end.png 128x64 at 512, 384: 3A2A10 with a diamond F0C060 of radius 21)
#   still hidden; at 591 "The End" shows and no line is left;
# - "The End" shows two seconds (200 ticks, 125 frames, to about 694), then the content "main" is loaded and
#   the credits close (0.5 s) into the start screen, which opens at once: by 760 its backdrop (16202C, its
#   diamond 22344A reaching 256 from 512, 384; 20, 120 outside it, 512, 300 inside and above the name field
#   360x56 at 512, 360) and its start button (start_button.png 160x56 at 512, 460: 2F5D3A with a diamond
#   B8E986 reaching 18 from its centre) show.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Lines.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)
set(DEMO_ENV HO_RANDOM_SEED=7 LP_NUM_THREADS=0)
set(typed_start ${DEMO_START_INPUT})
set(continued_start ${DEMO_START_INPUT})
list(FILTER continued_start EXCLUDE REGEX " text ")

set(wall 0xFF4F3B2B)
set(mark_centre 0xFF7CE38B)
set(mark_edge 0xFF1E3B2A)

# marks_of(OUT X...): the pixels of the solved marks below the portals at those x.
function(marks_of out)
  set(points "")
  foreach(x ${ARGN})
    math(EXPR edge "${x} - 14")
    list(APPEND points "${x} 176:${mark_centre}" "${edge} 162:${mark_edge}")
  endforeach()
  set(${out} ${points} PARENT_SCOPE)
endfunction()

# stage(NAME FROM FRAMES LINES...): a run that starts the game again in a copy of the state STATE_FROM left
# and plays the lines; its state is WORK_DIR/NAME-state.
set(state_from "")
function(stage name from frames)
  set(DEMO_STATE ${WORK_DIR}/${name}-state)
  file(REMOVE_RECURSE ${DEMO_STATE})
  file(COPY ${WORK_DIR}/${from}-state/ DESTINATION ${DEMO_STATE})
  set(DEMO_START_INPUT ${continued_start})
  demo_play_input(${name} ${frames} ${ARGN})
endfunction()

# 1. The first start: the name typed, the coin, the door, the cellar and its amulet; quit with the HUD.
set(DEMO_STATE ${WORK_DIR}/first-state)
set(lines "")
demo_click(lines 186 300 450)
list(APPEND lines "191 move 700 100")
demo_click(lines 396 960 500)
list(APPEND lines "401 move 700 100" "526 move 473 740")
demo_click(lines 578 473 729)
demo_click(lines 586 512 360)
list(APPEND lines "596 move 700 100")
demo_click(lines 606 512 360)
list(APPEND lines "611 move 700 100")
foreach(point "686 150 200" "692 480 230" "796 300 150" "802 620 420" "808 880 250" "814 760 140" "820 200 480"
              "826 420 540" "966 860 520" "972 600 580" "978 90 600")
  separate_arguments(xy UNIX_COMMAND "${point}")
  demo_click(lines ${xy})
endforeach()
list(APPEND lines "984 move 1000 100" "1146 move 700 745")
demo_click(lines 1216 40 40)
demo_play_input(first 1400 ${lines})
demo_expect_pixels(${WORK_DIR}/first.png "20 120:${wall}" "512 360:0xFF6FA8DC" "452 270:0xFF0D0D0D"
                   "449 705:0xFF3BC98E" "473 729:0xFFE8F5A0" "960 640:${wall}")

# 2. The six mini-games, one run each, in the order of their portals.
set(solved "")

# Match-3 (the second generation): the sun of column 3, row 2 dragged onto its left neighbour; back.
set(lines "")
demo_click(lines 201 160 120)
list(APPEND lines "206 move 900 100" "301 move 576 400" "301 down left" "304 move 536 400" "307 up left"
     "309 move 900 100")
demo_click(lines 511 64 700)
list(APPEND lines "516 move 700 100")
stage(match3 first 611 ${lines})
list(APPEND solved 160)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/match3.png "20 120:${wall}" ${marks} "280 176:${wall}" "960 640:${wall}")

# Match-3 (the first generation, the orchard): a drag that makes no line, then the one that does; back.
set(lines "")
demo_click(lines 201 280 120)
list(APPEND lines "206 move 900 100" "301 move 384 464" "301 down left" "304 move 424 464" "307 up left"
     "309 move 900 100" "381 move 512 336" "381 down left" "384 move 512 296" "387 up left" "389 move 900 100")
demo_click(lines 635 64 500)
list(APPEND lines "640 move 700 100")
stage(orchard match3 725 ${lines})
list(APPEND solved 280)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/orchard.png ${marks} "400 176:${wall}" "960 640:${wall}")

# Mahjong: twenty rounds of clicks on the three free places of the middle row clear the deal; back.
set(lines "")
demo_click(lines 201 400 120)
list(APPEND lines "206 move 900 100")
set(frame 335)
foreach(round RANGE 1 20)
  foreach(column 0 1 2)
    math(EXPR x "374 + 100 * ${column}")
    demo_click(lines ${frame} ${x} 392)
    math(EXPR frame "${frame} + 4")
  endforeach()
endforeach()
list(APPEND lines "${frame} move 900 100")
math(EXPR back "${frame} + 80")
demo_click(lines ${back} 64 700)
math(EXPR away "${back} + 5")
math(EXPR end "${back} + 100")
list(APPEND lines "${away} move 700 100")
stage(mahjong orchard ${end} ${lines})
list(APPEND solved 400)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/mahjong.png ${marks} "620 176:${wall}" "960 640:${wall}")

# Bubble shooter: one red shot at the pair of reds in the top row; it goes back by itself.
set(lines "")
demo_click(lines 201 620 120)
list(APPEND lines "206 move 500 300")
demo_click(lines 285 500 300)
stage(bubble mahjong 510 ${lines})
list(APPEND solved 620)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/bubble.png ${marks} "740 176:${wall}" "960 640:${wall}")

# Ball chain: one shot after the front ball makes three; it goes back by itself.
set(lines "")
demo_click(lines 201 740 120)
list(APPEND lines "206 move 380 300")
demo_click(lines 335 380 300)
list(APPEND lines "338 move 700 500")
stage(chain bubble 565 ${lines})
list(APPEND solved 740)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/chain.png ${marks} "860 176:${wall}" "960 640:${wall}")

# Untangle: two points dragged below the others; it goes back by itself. Now every mark shows, and so does
# the credits portal (its diamond at its centre).
set(lines "")
demo_click(lines 201 860 120)
list(APPEND lines "206 move 1000 20" "291 move 394 582" "292 down left" "295 move 450 600" "298 move 520 630"
     "301 move 600 660" "304 up left" "307 move 1000 20" "311 move 630 582" "312 down left" "315 move 560 610"
     "318 move 490 640" "321 move 420 660" "324 up left" "327 move 1000 20")
stage(untangle chain 525 ${lines})
list(APPEND solved 860)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/untangle.png ${marks} "960 640:0xFFC89FE8" "935 615:0xFF4A2A5A")

# 3. The credits: rolling, the last line leaving, "The End", and back on the start screen.
set(lines "")
demo_click(lines 201 960 640)
list(APPEND lines "206 move 1000 20")

stage(rolling untangle 301 ${lines})
set(shot ${WORK_DIR}/rolling.png)
demo_expect_colour_count(${shot} 300 532 724 556 FFE080 20)
demo_expect_colour_count(${shot} 300 580 724 604 FFE080 0)
demo_expect_colour_count(${shot} 300 580 724 604 B0D0FF 0)
demo_expect_colour_count(${shot} 300 628 724 652 FFE080 10)
demo_expect_pixels(${shot} "512 384:0xFF141A2A" "20 20:0xFF141A2A")

stage(last_line untangle 531 ${lines})
set(shot ${WORK_DIR}/last_line.png)
demo_expect_colour_count(${shot} 300 84 724 108 FFE080 20)
demo_expect_pixels(${shot} "512 384:0xFF141A2A")

stage(ended untangle 591 ${lines})
set(shot ${WORK_DIR}/ended.png)
demo_expect_pixels(${shot} "512 384:0xFFF0C060" "452 356:0xFF3A2A10" "20 20:0xFF141A2A")
demo_expect_colour_count(${shot} 300 0 724 767 FFE080 0)
demo_expect_colour_count(${shot} 300 0 724 767 B0D0FF 0)

stage(again untangle 760 ${lines})
demo_expect_pixels(${WORK_DIR}/again.png "20 120:0xFF16202C" "512 300:0xFF22344A" "512 460:0xFFB8E986" "440 440:0xFF2F5D3A")

# 4. The saves the runs wrote (the binary form) are read by "hotool save dump" with the game: the first run's
# (the rooms and the cellar's hidden-object scene) and the one after the six games (every scene class of the
# sample), and its profiles list. That one holds what the story set: the cellar's hidden-object scene
# finished, the amulet found and in the bar, each game's flag, the second room as the main scene.
set(profile Varno/LanternOfVarnoHollow)
foreach(save first-state/${profile}/profile_Wren_hollow.sav untangle-state/${profile}/profiles.sav)
  execute_process(COMMAND ${HOTOOL} save dump ${WORK_DIR}/${save} ${SOURCE_DIR}/samples/demo RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out STREQUAL "")
    message(FATAL_ERROR "hotool save dump ${save}: exit ${rc}\n${err}")
  endif()
endforeach()
expect_line("the dump of the profiles list" "${out}" "PROFILES/1/Name string Wren")
execute_process(COMMAND ${HOTOOL} save dump ${WORK_DIR}/untangle-state/${profile}/profile_Wren_hollow.sav
                        ${SOURCE_DIR}/samples/demo RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hotool save dump of the untangle run's save: exit ${rc}\n${err}")
endif()
foreach(line "global.sav/CONTENT[hollow]/MainScene scene_ref room2"
             "global.sav/CONTENT[hollow]/PICKED_INVENTORY_ITEM/value string amulet"
             "room2_ho_cellar.sav/Scene[room2_ho_cellar]/_IsHOFinished bool true"
             "game.sav/Scene[game]/VARS/var[##found_amulet]/value vtNumber 1")
  expect_line("the dump of the untangle run's save" "${out}" "${line}")
endforeach()
foreach(game match3 orchard mahjong bubble chain untangle)
  expect_line("the dump of the untangle run's save" "${out}"
              "game.sav/Scene[game]/VARS/var[##solved_${game}]/value vtNumber 1")
endforeach()
