# The sample game played from the first start to the credits and back into the second room: the test of record
# of the whole story. It is split into runs at the game's save points, as a player who quits and comes back
# plays it: the first run types the player's name, opens the door with the coin, clears the cellar, finds the
# workshop's gear and crank and quits from the Escape menu; each later run starts the game again in the state
# the run before left, where the start screen has the name filled in and its button continues where the game
# was left: the second finishes the workshop and solves three games, the third the other three, rolls the
# credits and continues from the start screen they end on. Each run starts from a copy of the state the one
# before left, so that a run is repeated alike. Each part of the story after the first run is played as it would
# be from its own continued start (demo_saves_crash.cmake plays them so too) and shot on the frame where that
# start's run would end, in the second room (the room change back to it saved the game). Frames are 16 ms, the
# random draws seeded (HO_RANDOM_SEED 7); no winning input below depends on a draw: the match-3 boards are laid
# out by their levels and solved by their first line (the spawners' draws only refill it), the bubble shooter
# loads only red, the ball chain has one kind of ball, the untangle puzzle has fixed points, and the mahjong
# input clicks rounds of the three free places (the seeded deal clears in eleven). The software renderer draws
# on the game's own thread (LP_NUM_THREADS 0): the whole test runs on about one core, which costs less processor
# time than handing each frame to renderer threads. The story's inputs are lib/Story.cmake's; the lines added
# here only bring the pointer to what a shot shows (the bar's zone, a tooltip).
#
# Frames and pixels come from the other demo tests, which explain them from the sample's pictures and
# positions (lib/Demo.cmake for the timeline: frame N here is N + 6 of the run, after the start screen):
# - the first run is demo_ho.cmake's walk: coin at 186, portal 396, the coin on the door 578/586, the cellar
#   606, its nine objects 686 to 978; the amulet's flight and the cellar's closing bring the second room back,
#   fully shown by 1140, when the workshop's portal (workshop_portal.png 64x64 at 960, 360) is clicked;
# - the workshop (room2/iho_workshop, a scene of things to find and use) is fully shown by 1257: its wall
#   3A3026 (its diamond 2E261E reaches 256 from 512, 384), the music box (box.png 160x120 at 512, 330), the
#   gear's three pieces (gear_01.png to gear_03.png, 96x96: the gear's thirds clockwise from the top, each in
#   the whole gear's frame) at (200, 250), (820, 200) and (300, 540), and the crank (crank.png 64x64 at 760,
#   540). Each piece is clicked on its body, 21 pixels from its centre in the middle of its third (60, 180 and
#   300 degrees): (218, 240), (820, 221), (282, 530); the crank on its knob (0.77, 0.23 of its picture):
#   (777, 523). Each flies into its thing in the bar in 150 ticks; the wall shows where each lay;
# - the bar of things (hud.inventory_iho.* in game.cfg) lies on the HUD's inventory panel
#   (inventory_background.png 152x76 at 512, 730): two places of 76 from x 436, top 692, each thing's picture
#   fitted into 56x56 centred in its place: the gear at (474, 730) (its 96 pixels drawn at 56), the crank at
#   (550, 730) (64 at 56). Until their pieces are found they show their dark pictures (gear_shadow.png,
#   crank_shadow.png, 4A4E52); each piece found is drawn over the gear's in its colours, so with all three the
#   gear's body B0B8C0 (0.13 to 0.31 of the picture from its centre, 7 to 17 pixels drawn) shows about 12
#   pixels from its centre in each third: (484, 724), (464, 737), (463, 724); its count "3/3" is written in
#   white FFFFFF below right of its centre (in the box 460..504 by 740..767); the crank's knob (0.68..0.86 by
#   0.12..0.34 of its picture) shows C08040 at (565, 715);
# - Escape at 1380 opens the HUD's menu (demo_menu.cmake: its panel shows 1C2430 at 370, 260) and its Quit
#   (512, 454) is clicked at 1390: the menu is closed before the save and the game ends on the release; the
#   last frame drawn, the screenshot, still shows it;
# - a continuing run clicks the start button at 131 (lib/Demo.cmake without the typing); the rooms arrive and
#   open the saved scene, fully shown by 190. The second run continues in the workshop without the menu: the
#   gear is taken from the bar at 201 and used on the box at 207 (fitted to its side; it shrinks away in 20
#   ticks and the crank moves to the bar's middle in 20 more), the crank taken at 240 from (512, 730) and used
#   at 246: the box opens, "##mended_box" is set and a second later the game goes back to the second room,
#   fully shown by 396, where the mark below the workshop's portal (solved_mark.png 32x32 at 960, 416) shows
#   and the box's star goes to the inventory. The HUD's bar (demo_inventory.cmake: slots of 55 from 446, 702,
#   76 apart) then holds the amulet (inventory/amulet.png: 3BC98E, its diamond E8F5A0 at the slot's centre)
#   and the star (inventory/star.png, make-shapes.py: FFE066 at its centre, drawn at 549, 731). The bar slides
#   in once the pointer has been in its zone for 70 ticks;
# - the mini-game runs are the demo tests' inputs 75 frames (120 ticks, the same phase of the 1.6 ticks of a
#   frame) earlier than there, where the second room was entered through the first room's portal at 186: the
#   game's portal at 201 in place of 276 (the match-3 run's 200 frames later, after the workshop: 401). Every
#   game goes back to the second room by itself two seconds after it is solved; each run ends there with the
#   game's solved mark (solved_mark.png 32x32 at the portal's x, 176: 1E3B2A with a diamond 7CE38B, so its
#   centre shows 7CE38B and 14 left and up from it 1E3B2A) shown beside the marks of the games solved before;
# - the second room's portals (make-shapes.py: each its game's picture on a round plate, 64x64 at y 120) name
#   their games in the pointer's tooltip (lib/Demo.cmake's demo_tooltip_points), in full 50 ticks after the
#   pointer comes to rest over them;
# - the credits run: the portal (credits_portal.png 64x64 at 960, 640: a star on a plate) shows once the amulet
#   and the star are found and the six games solved; it is clicked at 201. The credits roll up from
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
#   the credits close (0.5 s) into the start screen, which opens at once with the player's name filled in.
#   Entering the credits saved nothing (a single-play scene): its start button, clicked at 765, continues in
#   the second room with everything solved, fully shown by 805.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Lines.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Story.cmake)
set(DEMO_ENV HO_RANDOM_SEED=7 LP_NUM_THREADS=0)
set(typed_start ${DEMO_START_INPUT})
set(continued_start ${DEMO_START_INPUT})
list(FILTER continued_start EXCLUDE REGEX " text ")
set(scenes ${SOURCE_DIR}/samples/demo/data/main/scenes)

set(wall 0xFF4F3B2B)
set(workshop_wall 0xFF3A3026)
set(mark_centre 0xFF7CE38B)
set(mark_edge 0xFF1E3B2A)
set(bar_things "449 705:0xFF3BC98E" "473 729:0xFFE8F5A0" "549 731:0xFFFFE066")

# marks_of(OUT X...): the pixels of the solved marks below the portals at those x; "workshop" for the mark
# below the workshop's portal.
function(marks_of out)
  set(points "")
  foreach(x ${ARGN})
    set(y 176)
    if(x STREQUAL "workshop")
      set(x 960)
      set(y 416)
    endif()
    math(EXPR left "${x} - 14")
    math(EXPR top "${y} - 14")
    list(APPEND points "${x} ${y}:${mark_centre}" "${left} ${top}:${mark_edge}")
  endforeach()
  set(${out} ${points} PARENT_SCOPE)
endfunction()

# stage(NAME FROM FRAMES LINES...): a run that starts the game again in a copy of the state the run FROM left
# and plays the lines; its state is WORK_DIR/NAME-state.
function(stage name from frames)
  set(DEMO_STATE ${WORK_DIR}/${name}-state)
  file(REMOVE_RECURSE ${DEMO_STATE})
  file(COPY ${WORK_DIR}/${from}-state/ DESTINATION ${DEMO_STATE})
  set(DEMO_START_INPUT ${continued_start})
  demo_play_input(${name} ${frames} ${ARGN})
endfunction()

# 1. The first start: the name typed, the coin, the door, the cellar and its amulet, the workshop's pieces;
# quit from the Escape menu (the game ends on the quit, before the frame limit).
set(DEMO_STATE ${WORK_DIR}/first-state)
demo_play_input(first 1500 ${STORY_TO_ROOM2} ${STORY_IN_ROOM2} ${STORY_CELLAR} ${STORY_WORKSHOP} ${STORY_QUIT})

# The rest of the story is two runs, each from a start continued where the run before it quit: the workshop
# finished and the first three games; the last three games and the credits. Each part below is played as if
# from its own continued start (lib/Story.cmake's story_chain), and shot on the frame where that start's run
# would end.
# 2. The workshop finished: the gear and the crank used on the box, its star in the inventory; then the
# match-3 board (the sun of column 3, row 2 dragged onto its left neighbour), which goes back by itself; the
# pointer in the bar's zone from 716.
set(match3_rest "716 move 700 745")
# 3. Match-3 (the first generation, the orchard): a drag that makes no line, then the one that does; it goes
# back by itself, and the pointer rests on the mahjong portal from 560: its tooltip.
set(orchard_rest "560 move 400 130")
# 4. Mahjong: fourteen rounds of clicks on the three free places of the middle row (the board is cleared in
# the eleventh, about 466, and goes back by itself two seconds later).
story_chain(lines ends "STORY_WORKSHOP_DONE STORY_MATCH3 match3_rest:780" "STORY_ORCHARD orchard_rest:610"
            STORY_MAHJONG:660)
list(GET ends 0 frame)
demo_shot(lines ${frame} match3)
list(GET ends 1 frame)
demo_shot(lines ${frame} orchard)
list(GET ends 2 frame)
stage(mahjong first ${frame} ${lines})

# 5. Bubble shooter: one red shot at the pair of reds in the top row; it goes back by itself. The pointer in
# the bar's zone from 450: after a continue the bar still holds the amulet and the star.
set(bubble_rest "450 move 700 745")
# 6. Ball chain: one shot after the front ball makes three; it goes back by itself, and the pointer rests on
# the untangle puzzle's portal from 530: its tooltip, pushed left to end 16 pixels before the screen's edge.
set(chain_rest "530 move 860 130")
# 7. Untangle: two points dragged below the others; it goes back by itself. Now every mark shows, and so does
# the credits portal; each portal shows its own picture.
# 8. The credits: rolling (shot at 301), the last line leaving (531), "The End" (591), and back on the start
# screen, whose button (clicked at 765) continues in the second room.
set(credits_rest "")
demo_shot(credits_rest 301 rolling)
demo_shot(credits_rest 531 last_line)
demo_shot(credits_rest 591 ended)
demo_click(credits_rest 765 512 460)
list(APPEND credits_rest "770 move 1000 20")
story_chain(lines ends "STORY_BUBBLE bubble_rest:545" "STORY_CHAIN chain_rest:585" STORY_UNTANGLE:525
            "STORY_CREDITS credits_rest:815")
set(index 0)
foreach(name bubble chain untangle)
  list(GET ends ${index} frame)
  demo_shot(lines ${frame} ${name})
  math(EXPR index "${index} + 1")
endforeach()
list(GET ends 3 frame)
stage(again mahjong ${frame} ${lines})

# The shots, checked once the runs are over.
set(shot ${WORK_DIR}/first.png)
demo_expect_pixels(${shot} "20 120:${workshop_wall}" "218 240:${workshop_wall}" "820 221:${workshop_wall}"
                   "282 530:${workshop_wall}" "777 523:${workshop_wall}" "484 724:0xFFB0B8C0" "464 737:0xFFB0B8C0"
                   "463 724:0xFFB0B8C0" "565 715:0xFFC08040" "370 260:0xFF1C2430")
demo_expect_colour_count(${shot} 460 740 504 767 FFFFFF 20)

set(solved workshop 160)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/match3.png "20 120:${wall}" "370 260:${wall}" ${marks} "280 176:${wall}"
                   "960 640:${wall}" ${bar_things})

list(APPEND solved 280)
marks_of(marks ${solved})
demo_tooltip_points("Mahjong tiles" 400 130 ${wall} tooltip)
demo_expect_pixels(${WORK_DIR}/orchard.png ${marks} "400 176:${wall}" "960 640:${wall}" ${tooltip})

list(APPEND solved 400)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/mahjong.png ${marks} "620 176:${wall}" "960 640:${wall}")

list(APPEND solved 620)
marks_of(marks ${solved})
demo_expect_pixels(${WORK_DIR}/bubble.png ${marks} "740 176:${wall}" "960 640:${wall}" ${bar_things})

list(APPEND solved 740)
marks_of(marks ${solved})
demo_tooltip_points("Tangled strings" 860 130 ${wall} tooltip)
demo_expect_pixels(${WORK_DIR}/chain.png ${marks} "860 176:${wall}" "960 640:${wall}" ${tooltip})

list(APPEND solved 860)
marks_of(marks ${solved})
set(portals "")
foreach(portal "lanterns 160 120 21 21" "lanterns 160 120 43 43" "orchard 280 120 32 20" "orchard 280 120 32 50"
               "mahjong 400 120 28 28" "mahjong 400 120 40 46" "bubble 620 120 23 24" "bubble 620 120 32 41"
               "zuma 740 120 15 32" "zuma 740 120 26 32" "untangle 860 120 17 19" "untangle 860 120 32 32"
               "workshop 960 360 32 20" "credits 960 640 32 33" "credits 960 640 6 32")
  separate_arguments(p UNIX_COMMAND "${portal}")
  list(GET p 0 name)
  list(GET p 1 x)
  list(GET p 2 y)
  list(GET p 3 px)
  list(GET p 4 py)
  demo_drawn_points(points ${scenes}/room2/${name}_portal.png ${x} ${y} "${px} ${py}")
  list(APPEND portals ${points})
endforeach()
demo_expect_pixels(${WORK_DIR}/untangle.png ${marks} ${portals})

set(shot ${WORK_DIR}/rolling.png)
demo_expect_colour_count(${shot} 300 532 724 556 FFE080 20)
demo_expect_colour_count(${shot} 300 580 724 604 FFE080 0)
demo_expect_colour_count(${shot} 300 580 724 604 B0D0FF 0)
demo_expect_colour_count(${shot} 300 628 724 652 FFE080 10)
demo_expect_pixels(${shot} "512 384:0xFF141A2A" "20 20:0xFF141A2A")

set(shot ${WORK_DIR}/last_line.png)
demo_expect_colour_count(${shot} 300 84 724 108 FFE080 20)
demo_expect_pixels(${shot} "512 384:0xFF141A2A")

set(shot ${WORK_DIR}/ended.png)
demo_expect_pixels(${shot} "512 384:0xFFF0C060" "452 356:0xFF3A2A10" "20 20:0xFF141A2A")
demo_expect_colour_count(${shot} 300 0 724 767 FFE080 0)
demo_expect_colour_count(${shot} 300 0 724 767 B0D0FF 0)

demo_expect_pixels(${WORK_DIR}/again.png "20 120:${wall}" ${marks} ${portals})

# 9. The saves the runs wrote (the binary form) are read by "hotool save dump" with the game: the first run's
# (the rooms, the cellar's hidden-object scene and the workshop) and the last one's, after the six games and
# the credits (every scene class of the sample), and its profiles list. That one holds what the story set: the cellar's hidden-object
# scene finished, the amulet found and in the bar, the box mended, each game's flag, the second room as the
# main scene.
set(profile Varno/LanternOfVarnoHollow)
foreach(save first-state/${profile}/profile_Wren_hollow.sav again-state/${profile}/profiles.sav)
  execute_process(COMMAND ${HOTOOL} save dump ${WORK_DIR}/${save} ${SOURCE_DIR}/samples/demo RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out STREQUAL "")
    message(FATAL_ERROR "hotool save dump ${save}: exit ${rc}\n${err}")
  endif()
endforeach()
expect_line("the dump of the profiles list" "${out}" "PROFILES/1/Name string Wren")
execute_process(COMMAND ${HOTOOL} save dump ${WORK_DIR}/again-state/${profile}/profile_Wren_hollow.sav
                        ${SOURCE_DIR}/samples/demo RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hotool save dump of the last run's save: exit ${rc}\n${err}")
endif()
foreach(line "global.sav/CONTENT[hollow]/MainScene scene_ref room2"
             "global.sav/CONTENT[hollow]/PICKED_INVENTORY_ITEM/value string amulet"
             "room2_ho_cellar.sav/Scene[room2_ho_cellar]/_IsHOFinished bool true"
             "game.sav/Scene[game]/VARS/var[##found_amulet]/value vtNumber 1"
             "game.sav/Scene[game]/VARS/var[##mended_box]/value vtNumber 1")
  expect_line("the dump of the last run's save" "${out}" "${line}")
endforeach()
foreach(game match3 orchard mahjong bubble chain untangle)
  expect_line("the dump of the last run's save" "${out}"
              "game.sav/Scene[game]/VARS/var[##solved_${game}]/value vtNumber 1")
endforeach()
