# Nine common mistakes of a game author, each made in its own copy of the sample game: "hotool check" names
# each (the file, the line where the reader knows it, and what is wrong), the game's log names each, and the
# two that cannot play (an unknown start scene, a scene list naming a missing file) make the game exit with a
# failure status and the reason on standard error. The untouched sample checks clean.
#
# Lines follow from the sample's own files: in room.script "set_tooltip $lantern lantern_tip" is line 8,
# "hide $note" line 12, and "action glow_box $box {" opens at line 41 and closes at line 49; in room.scene the
# lantern's x key "K 0 640" is line 24. The rooms are the content "hollow", which the game builds once the
# player has typed a name on the start screen (the content "main") and started (lib/Demo.cmake); the start
# screen's scene is data/start/start/start.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(sample ${SOURCE_DIR}/samples/demo)
set(room data/main/scenes/room)
set(start data/start/start)
demo_add_frames(start_input -${DEMO_SPLASH_FRAMES} ${DEMO_START_INPUT})
string(REPLACE ";" "\n" start_input "${start_input}")
math(EXPR frames "160 + ${DEMO_START_SHIFT} - ${DEMO_SPLASH_FRAMES}")

# The sample itself: nothing to say, exit 0.
execute_process(COMMAND ${HOTOOL} check ${sample} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "hotool check of the sample: exit ${rc}\n${out}${err}")
endif()

# replace_in(FILE FROM TO): FROM must be in the copy's FILE once; it becomes TO.
function(replace_in file from to)
  file(READ ${file} text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} does not hold '${from}'")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${file} "${text}")
endfunction()

function(expect_in what text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} does not name '${part}':\n${text}")
  endif()
endfunction()

# mistake(NAME CHECK_STATUS GAME_STATUS "CHECK_PART" "LOG_PART"): the copy WORK_DIR/NAME, already broken by the
# caller, is checked and played.
function(mistake name checkStatus gameStatus checkPart logPart)
  set(game ${WORK_DIR}/${name})
  execute_process(COMMAND ${HOTOOL} check ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL checkStatus)
    message(FATAL_ERROR "hotool check (${name}): exit ${rc}, expected ${checkStatus}\n${out}${err}")
  endif()
  expect_in("hotool check (${name})" "${out}" "${checkPart}")
  # The game, past the splash, starting the rooms; without HO_LOG_FILE its log is the state folder's log.txt.
  file(WRITE ${WORK_DIR}/${name}.txt "${start_input}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                          XDG_DATA_HOME=${WORK_DIR}/${name}-state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${frames}
                          HO_SKIP_SPLASH=1 HO_INPUT_SCRIPT=${WORK_DIR}/${name}.txt ${HOGAME}
                  WORKING_DIRECTORY ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL gameStatus)
    message(FATAL_ERROR "hogame (${name}): exit ${rc}, expected ${gameStatus}\n${out}${err}")
  endif()
  file(GLOB_RECURSE logs ${WORK_DIR}/${name}-state/log.txt)
  list(LENGTH logs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "hogame (${name}): no log.txt in the state folder")
  endif()
  file(READ ${logs} log)
  expect_in("the log of ${name}" "${log}" "${logPart}")
  # What the log calls a problem shows on standard error too.
  expect_in("the standard error of ${name}" "${err}" "${logPart}")
endfunction()

set(names unknown_command missing_brace misspelled_element deleted_picture missing_text_key unknown_start_scene
          missing_scene_file bad_number deleted_task_script)
foreach(name ${names})
  file(COPY ${sample}/ DESTINATION ${WORK_DIR}/${name})
endforeach()

replace_in(${WORK_DIR}/unknown_command/${room}/room.script "  hide $note\n" "  hide $note\n  frobnicate\n")
mistake(unknown_command 1 0 "${room}/room.script:13: Error in script room, line 13: Unknown command - frobnicate"
        "Unknown command - frobnicate (${room}/room.script)")

replace_in(${WORK_DIR}/missing_brace/${room}/room.script "    hide $glow\n  }\n}\n" "    hide $glow\n  }\n")
mistake(missing_brace 1 0 "${room}/room.script:" "Expected } (the block opened at line 41) (${room}/room.script)")

replace_in(${WORK_DIR}/misspelled_element/${room}/room.script "  hide $note\n" "  hide $notte\n")
mistake(misspelled_element 0 0 "${room}/room.script:12: Warning: script room, line 12: hide $notte names no element of scene room"
        "hide $notte names no element of scene room (${room}/room.script)")

file(REMOVE ${WORK_DIR}/deleted_picture/${room}/lantern.png)
mistake(deleted_picture 1 0 "${room}/room.scene: ERROR: picture ${room}/lantern.png of element lantern cannot be found"
        "ERROR: picture ${room}/lantern.png cannot be read")

replace_in(${WORK_DIR}/missing_text_key/data/texts/Localization.xml
           "<Row><Cell><Data>lantern_tip</Data></Cell><Cell><Data>Lantern</Data></Cell></Row>" "")
mistake(missing_text_key 0 0 "${room}/room.script:8: Warning: script room, line 8: set_tooltip: text key lantern_tip"
        "set_tooltip: text key lantern_tip has no translation (${room}/room.script)")

replace_in(${WORK_DIR}/unknown_start_scene/data/game.cfg "startup=start\n" "startup=sttart\n")
mistake(unknown_start_scene 1 1
        "data/start/scenes.cfg: Loading error: the start scene \"sttart\" is not in the scene list data/start/scenes.cfg"
        "Loading error: the start scene \"sttart\" is not in the scene list data/start/scenes.cfg")

file(REMOVE ${WORK_DIR}/missing_scene_file/${start}/start.scene)
mistake(missing_scene_file 1 1
        "${start}/start.scene: ERROR: no scene file ${start}/start.scene (listed in data/start/scenes.cfg)"
        "Loading error: data/start/scenes.cfg names missing scene files: ${start}/start.scene")

replace_in(${WORK_DIR}/bad_number/${room}/room.scene "K 0 640\n" "K 0 64O\n")
mistake(bad_number 0 0 "${room}/room.scene:24: Warning: scene ${room}/room.scene, line 24: bad number '64O' in record K"
        "Warning: scene ${room}/room.scene, line 24: bad number '64O' in record K")

file(REMOVE ${WORK_DIR}/deleted_task_script/data/scripts/task_inventory.script)
mistake(deleted_task_script 0 0
        "data/scripts/task_inventory.script: Warning: script inline task_inventory, line 1: include finds no file"
        "include finds no file data/scripts/task_inventory.script in scene room")
