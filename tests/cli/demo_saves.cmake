# The sample game saves the player's game and continues it at the next start. The player types a name on the
# start screen (lib/Demo.cmake), picks up the coin, walks to the second room (entering it saves), uses the coin
# on the door (the door opens, the coin leaves the bar) and quits; a second start in the same state folder
# finds the name filled in, and its click on the start button continues in the second room with the door open
# and the bar empty. Once with binary saves, quitting with the HUD's quit button; once with XML saves
# ("serialization.xml=1" in a copy of the sample), closing the window.
#
# Frames are those of demo_inventory.cmake (the same walk); pixels come from the sample's pictures and
# positions:
# - the second room: wall 4F3B2B (its diamond 382A1F reaches 256 from 512, 384; (20, 120) is outside it); the
#   door (128x192 at 512, 360, so x 448..575, y 264..455) open 0D0D0D with a diamond 6FA8DC (radius 42.7);
# - the first room, where a new game begins: wall 2B3A4F;
# - the bar: the HUD panel "_hud_inventory_background" (152x76 at 512, 730) 243447 with a diamond 3C5A78 of a
#   third of its height; its first slot (446..500, 702..756) shows the panel when empty;
# - the start screen: backdrop 16202C (its diamond 22344A reaches 256 from 512, 384).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Lines.cmake)
set(started_input ${DEMO_START_INPUT})
set(profile Varno/LanternOfVarnoHollow)

set(room2_used "20 120:0xFF4F3B2B" "512 360:0xFF6FA8DC" "452 270:0xFF0D0D0D" "449 705:0xFF243447"
               "473 729:0xFF243447" "512 730:0xFF3C5A78")

# The walk of demo_inventory.cmake: the coin picked on frame 186, the portal on 396, the bar slid in on 526,
# the coin taken on 578 and used on the door on 586.
set(walk "")
demo_click(walk 186 300 450)
list(APPEND walk "191 move 700 100")
demo_click(walk 396 960 500)
list(APPEND walk "401 move 700 100" "526 move 473 740")
demo_click(walk 578 473 729)
demo_click(walk 586 512 360)
list(APPEND walk "606 move 700 100")

# play_and_continue(NAME HOW): plays the walk in the game DEMO_GAME with its state in WORK_DIR/NAME, quits
# on frame 640 (HOW: "button", the HUD's quit button at 40, 40; "close", the window's close request), then
# starts again and clicks the start button alone: 60 frames later the second room is open.
function(play_and_continue name how)
  set(DEMO_STATE ${WORK_DIR}/${name})
  set(lines ${walk})
  if(how STREQUAL "button")
    demo_click(lines 640 40 40)
  else()
    list(APPEND lines "640 close")
  endif()
  set(DEMO_START_INPUT ${started_input})
  # The game ends on the quit itself; the frame limit only guards a quit that does not come.
  demo_play_input(${name}_first 900 ${lines})
  # Not the content "main": that one is never saved.
  file(GLOB saves LIST_DIRECTORIES true RELATIVE ${DEMO_STATE}/${profile} ${DEMO_STATE}/${profile}/profile_*)
  if(NOT saves MATCHES "profile_Wren_hollow" OR saves MATCHES "profile_Wren_main")
    message(FATAL_ERROR "${name}: the saves are '${saves}'")
  endif()
  # The name is filled in: the start screen's input without the typing.
  list(FILTER DEMO_START_INPUT EXCLUDE REGEX " text ")
  demo_play_input(${name}_again 188)
  demo_expect_pixels(${WORK_DIR}/${name}_again.png ${room2_used})
  file(READ ${WORK_DIR}/${name}_again.log log)
  if(log MATCHES "damaged|corrupt|cannot be read")
    message(FATAL_ERROR "${name}_again.log:\n${log}")
  endif()
endfunction()

play_and_continue(binary button)

# The same game in XML form, in a copy of the sample.
file(COPY ${SOURCE_DIR}/samples/demo/ DESTINATION ${WORK_DIR}/xml-game)
file(APPEND ${WORK_DIR}/xml-game/data/game.cfg "serialization.xml=1\n")
set(DEMO_GAME ${WORK_DIR}/xml-game)
play_and_continue(xml close)
# The save folder holds its files as one set (a folder "set.N").
file(GLOB sets RELATIVE ${WORK_DIR}/xml/${profile}/profile_Wren_hollow
     ${WORK_DIR}/xml/${profile}/profile_Wren_hollow/set.*/global.sav)
if(NOT sets MATCHES "^set[.][0-9]+/global.sav$")
  message(FATAL_ERROR "xml: the save folder profile_Wren_hollow holds '${sets}', not one set with global.sav")
endif()

# A new name on the start screen begins a new game in the first room: the field holds the last player's
# name, which four backspaces clear before "Ash" is typed.
set(DEMO_GAME ${SOURCE_DIR}/samples/demo)
set(DEMO_STATE ${WORK_DIR}/binary)
set(DEMO_START_INPUT "129 key Backspace" "129 key Backspace" "129 key Backspace" "129 key Backspace"
                     "130 text Ash" "131 move 512 460" "131 down left" "133 up left" "134 move 0 0")
demo_play_input(other 188)
demo_expect_pixels(${WORK_DIR}/other.png "20 120:0xFF2B3A4F")
if(NOT EXISTS ${WORK_DIR}/binary/${profile}/profile_Ash_hollow.sav OR NOT EXISTS ${WORK_DIR}/binary/${profile}/profile_Wren_hollow.sav)
  message(FATAL_ERROR "the new player's game is not saved beside the first one's")
endif()

# "hotool save dump" reads both forms of Wren's save: the XML folder alone, the binary save with its game. In
# both, the rooms are saved in the second room and the door's task is done (the coin was used on it); the
# binary one also holds the door's picture borrowed from "door_open" (set_image).
foreach(form binary xml)
  set(save ${WORK_DIR}/${form}/${profile}/profile_Wren_hollow)
  if(form STREQUAL "binary")
    set(save ${save}.sav)
  endif()
  execute_process(COMMAND ${HOTOOL} save dump ${save} ${SOURCE_DIR}/samples/demo RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hotool save dump (${form}): exit ${rc}\n${err}")
  endif()
  set(lines "global.sav/CONTENT[hollow]/MainScene scene_ref room2"
            "room2.sav/Scene[room2]/TASKS/Task[open_door]/_IsCompletedValue vtNumber 1")
  if(form STREQUAL "binary")
    list(APPEND lines "room2.sav/Scene[room2]/ELEMENTS/Element[door]/_ImageElement element_ref room2:door_open")
  endif()
  foreach(line ${lines})
    expect_line("hotool save dump (${form})" "${out}" "${line}")
  endforeach()
endforeach()
