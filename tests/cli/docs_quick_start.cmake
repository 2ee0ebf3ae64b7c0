# The authors' quick start (docs/quick-start.md), followed literally: every "File `PATH`:" paragraph's
# fenced block is written to PATH, every `sh` block is run line by line in the work folder (with
# "build/hotool" and "build/hogame" the programs under test), then the game it made is played headless and a
# click on the lamp puts it out.
#
# Expected pixels follow from the quick start's own pictures and positions: background.png (1024x768 at
# 512, 384) is 2B3A4F with a centred diamond 1F2A38 reaching 256 pixels (a third of 768) from its centre;
# lamp.png (64x64 at 300, 400, so x 268..331, y 368..431) is 303030 with a diamond FFD966 reaching 21 pixels.
# Before the click (300, 400) shows the lamp's diamond and (275, 375) its corner; after it both show the
# background's diamond (|300 - 512| + |400 - 384| = 228 and 237 + 9 = 246 are within 256).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)

file(STRINGS ${SOURCE_DIR}/docs/quick-start.md lines)
set(target "")
set(inBlock FALSE)
set(blockKind "")
set(files 0)
set(commands 0)
foreach(line IN LISTS lines)
  if(inBlock)
    if(line MATCHES "^```$")
      set(inBlock FALSE)
      if(NOT target STREQUAL "")
        file(WRITE ${WORK_DIR}/${target} "${content}")
        math(EXPR files "${files} + 1")
        set(target "")
      endif()
    elseif(blockKind STREQUAL "sh")
      string(REPLACE "build/hotool" "${HOTOOL}" command "${line}")
      string(REPLACE "build/hogame" "${HOGAME}" command "${command}")
      separate_arguments(command UNIX_COMMAND "${command}")
      execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                      ERROR_VARIABLE err)
      if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
        message(FATAL_ERROR "quick start: '${line}' exit ${rc}\n${out}${err}")
      endif()
      math(EXPR commands "${commands} + 1")
    else()
      string(APPEND content "${line}\n")
    endif()
  elseif(line MATCHES "^File `([^`]+)`:$")
    set(target ${CMAKE_MATCH_1})
  elseif(line MATCHES "^```(.*)$")
    set(inBlock TRUE)
    set(blockKind "${CMAKE_MATCH_1}")
    set(content "")
    if(blockKind STREQUAL "sh")
      set(target "")
    endif()
  endif()
endforeach()
# Six files (game.xml, content.cfg, game.cfg, scenes.cfg, the scene and its script), and four commands: the
# folder, two pictures and the check.
if(NOT files EQUAL 6 OR NOT commands EQUAL 4)
  message(FATAL_ERROR "quick start: ${files} files and ${commands} commands read")
endif()

# Plays the game, clicking the lamp on frame CLICK (none when 0), until frame 400. The game has no splash
# picture: the splash's four seconds pass in black (16 ms frames after nine of 1000/60 ms: frame 252), then
# the room opens in half a second (31 frames), so the room is there from frame 284 on.
function(play name click)
  set(input "")
  if(click GREATER 0)
    math(EXPR up "${click} + 2")
    set(input "${click} move 300 400\n${click} down left\n${up} up left\n")
  endif()
  file(WRITE ${WORK_DIR}/${name}.txt "${input}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                          XDG_DATA_HOME=${WORK_DIR}/${name}-state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=400
                          HO_SCREENSHOT=${WORK_DIR}/${name}.png HO_INPUT_SCRIPT=${WORK_DIR}/${name}.txt ${HOGAME}
                  WORKING_DIRECTORY ${WORK_DIR}/mygame RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "hogame (${name}): exit ${rc}\n${out}${err}")
  endif()
  # Without HO_LOG_FILE the log is the state folder's log.txt.
  file(GLOB_RECURSE logs ${WORK_DIR}/${name}-state/log.txt)
  list(LENGTH logs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "hogame (${name}): no log.txt in the state folder")
  endif()
endfunction()

play(before 0)
play(after 330)
foreach(check "before;300 400;0xFFFFD966" "before;275 375;0xFF303030" "after;300 400;0xFF1F2A38"
              "after;275 375;0xFF1F2A38")
  list(GET check 0 name)
  list(GET check 1 xy)
  list(GET check 2 expected)
  separate_arguments(xy)
  pixel(${WORK_DIR}/${name}.png ${xy} value)
  if(NOT value STREQUAL expected)
    message(FATAL_ERROR "${name}.png pixel ${xy}: ${value}, expected ${expected}")
  endif()
endforeach()
