# The inputs that play the sample's story, on lib/Demo.cmake's timeline (demo_playthrough.cmake explains each
# from the sample's pictures and positions). demo_playthrough.cmake plays them run by run, demo_saves_crash.cmake
# in chains of killed runs.
# - STORY_TO_ROOM2: from a new game's first room, the coin picked (186) and the portal to the second room (396);
# - STORY_IN_ROOM2: the coin taken from the bar and used on the door, the cellar entered (606);
# - STORY_CELLAR: the cellar's objects (686 to 978);
# - STORY_WORKSHOP: the workshop's portal (1140), its gear's three pieces and its crank (1260 to 1278);
# - STORY_QUIT: the HUD's menu opened with Escape (1380) and its Quit clicked (1390);
# - STORY_WORKSHOP_DONE: from a start continued in the workshop, the gear and the crank used on the box (201 to
#   246); the game goes back to the second room, fully shown by 396;
# - STORY_MATCH3 (from 401), STORY_ORCHARD, STORY_MAHJONG, STORY_BUBBLE, STORY_CHAIN, STORY_UNTANGLE,
#   STORY_CREDITS (from 201): from a start continued in the second room, each game entered through its portal
#   and solved (it goes back to the second room by itself), the credits entered through theirs.
# story_chain plays such parts one after the other in one run.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Pixels.cmake)

# story_chain(LINES_OUT ENDS_OUT "NAME...:FRAMES"...): the parts, each the lines of the lists NAME... played
# from a continued start until FRAMES (the second room shown by 190, or the workshop, where the second room is
# shown again by 190 of the part after it), in one run: each part's lines moved by the frames the parts before
# it took after their room was shown (from 190 to their end), rounded up to 5 frames (8 ticks, so that each
# frame has the same share of ticks as in the part's own run). ENDS_OUT: the frame of the one run where each
# part's own run ends.
function(story_chain lines_out ends_out)
  set(story "")
  set(ends "")
  set(offset 0)
  foreach(part ${ARGN})
    string(REPLACE ":" ";" part "${part}")
    list(GET part 0 names)
    list(GET part 1 frames)
    separate_arguments(names)
    foreach(name ${names})
      demo_add_frames(moved ${offset} ${${name}})
      list(APPEND story ${moved})
    endforeach()
    math(EXPR end "${offset} + ${frames}")
    list(APPEND ends ${end})
    math(EXPR offset "${offset} + (${frames} - 190 + 4) / 5 * 5")
  endforeach()
  set(${lines_out} ${story} PARENT_SCOPE)
  set(${ends_out} ${ends} PARENT_SCOPE)
endfunction()

# story_clicks(LIST "FRAME X Y"...): appends a click for each point.
function(story_clicks list)
  set(lines ${${list}})
  foreach(point ${ARGN})
    separate_arguments(xy UNIX_COMMAND "${point}")
    demo_click(lines ${xy})
  endforeach()
  set(${list} ${lines} PARENT_SCOPE)
endfunction()

set(STORY_TO_ROOM2 "")
demo_click(STORY_TO_ROOM2 186 300 450)
list(APPEND STORY_TO_ROOM2 "191 move 700 100")
demo_click(STORY_TO_ROOM2 396 960 500)
list(APPEND STORY_TO_ROOM2 "401 move 700 100")

set(STORY_IN_ROOM2 "526 move 473 740")
demo_click(STORY_IN_ROOM2 578 473 729)
demo_click(STORY_IN_ROOM2 586 512 360)
list(APPEND STORY_IN_ROOM2 "596 move 700 100")
demo_click(STORY_IN_ROOM2 606 512 360)
list(APPEND STORY_IN_ROOM2 "611 move 700 100")

set(STORY_CELLAR "")
story_clicks(STORY_CELLAR "686 150 200" "692 480 230" "796 300 150" "802 620 420" "808 880 250" "814 760 140"
             "820 200 480" "826 420 540" "966 860 520" "972 600 580" "978 90 600")

set(STORY_WORKSHOP "")
story_clicks(STORY_WORKSHOP "1140 960 360" "1260 218 240" "1266 820 221" "1272 282 530" "1278 777 523")
list(APPEND STORY_WORKSHOP "1282 move 700 100")

set(STORY_QUIT "1380 key Escape")
demo_click(STORY_QUIT 1390 512 454)

set(STORY_WORKSHOP_DONE "")
demo_click(STORY_WORKSHOP_DONE 201 474 730)
demo_click(STORY_WORKSHOP_DONE 207 512 330)
list(APPEND STORY_WORKSHOP_DONE "211 move 700 100")
demo_click(STORY_WORKSHOP_DONE 240 512 730)
demo_click(STORY_WORKSHOP_DONE 246 512 330)
list(APPEND STORY_WORKSHOP_DONE "250 move 700 100")

set(STORY_MATCH3 "")
demo_click(STORY_MATCH3 401 160 120)
list(APPEND STORY_MATCH3 "406 move 900 100" "501 move 576 400" "501 down left" "504 move 536 400" "507 up left"
     "509 move 900 100")

set(STORY_ORCHARD "")
demo_click(STORY_ORCHARD 201 280 120)
list(APPEND STORY_ORCHARD "206 move 900 100" "301 move 384 464" "301 down left" "304 move 424 464" "307 up left"
     "309 move 900 100" "381 move 512 336" "381 down left" "384 move 512 296" "387 up left" "389 move 900 100")

set(STORY_MAHJONG "")
demo_click(STORY_MAHJONG 201 400 120)
list(APPEND STORY_MAHJONG "206 move 900 100")
set(_story_frame 335)
foreach(round RANGE 1 14)
  foreach(column 0 1 2)
    math(EXPR _story_x "374 + 100 * ${column}")
    demo_click(STORY_MAHJONG ${_story_frame} ${_story_x} 392)
    math(EXPR _story_frame "${_story_frame} + 4")
  endforeach()
endforeach()
list(APPEND STORY_MAHJONG "${_story_frame} move 900 100")

set(STORY_BUBBLE "")
demo_click(STORY_BUBBLE 201 620 120)
list(APPEND STORY_BUBBLE "206 move 500 300")
demo_click(STORY_BUBBLE 285 500 300)

set(STORY_CHAIN "")
demo_click(STORY_CHAIN 201 740 120)
list(APPEND STORY_CHAIN "206 move 380 300")
demo_click(STORY_CHAIN 335 380 300)
list(APPEND STORY_CHAIN "338 move 700 500")

set(STORY_UNTANGLE "")
demo_click(STORY_UNTANGLE 201 860 120)
list(APPEND STORY_UNTANGLE "206 move 1000 20" "291 move 394 582" "292 down left" "295 move 450 600"
     "298 move 520 630" "301 move 600 660" "304 up left" "307 move 1000 20" "311 move 630 582" "312 down left"
     "315 move 560 610" "318 move 490 640" "321 move 420 660" "324 up left" "327 move 1000 20")

set(STORY_CREDITS "")
demo_click(STORY_CREDITS 201 960 640)
list(APPEND STORY_CREDITS "206 move 1000 20")
