# The example games of docs/examples/, each checked and played once, headless.
#
# example_play(KIND FRAMES LINES...): copies docs/examples/KIND into WORK_DIR (a game may write into its own
# folder), runs "hotool check" on the copy, which must print nothing and exit 0, then plays it until FRAMES
# with the input lines ("FRAME move X Y", "FRAME down left", ...). The run has 100 ms frames (ten logic
# ticks each) and a fixed random seed; it must exit 0 and print nothing, its log (WORK_DIR/KIND.log) must hold
# no error, and WORK_DIR/KIND.png is a screenshot of its last frame.
#
# Timing: an example has no splash picture, so the game shows four seconds of black first. A frame advances
# the splash by the average of the last eight frame times (1000/60 while there is none above 0), so the first
# nine frames add 16.7 + 16.7 + 50 + 66.7 + 75 + 80 + 83.3 + 85.7 + 87.5 ms and every later one 100: the
# splash reaches 4000 ms on frame 44, and the start scene is drawn from frame 45 on. It opens over half a
# second (its "#open_time", 0.5 by default) and takes the player's clicks from frame 52 on; the examples'
# tests click from frame 60 on. example_click(LIST FRAME X Y) appends to LIST the lines of a click at (X, Y) on FRAME, released two
# frames later; example_expect_pixels(PICTURE "X Y:0xAARRGGBB"...) checks points of a screenshot.
include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)

function(example_play kind frames)
  set(game ${WORK_DIR}/${kind})
  file(REMOVE_RECURSE ${game} ${WORK_DIR}/state)
  file(COPY ${SOURCE_DIR}/docs/examples/${kind} DESTINATION ${WORK_DIR})
  execute_process(COMMAND ${HOTOOL} check ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "hotool check docs/examples/${kind}: exit ${rc}\n${out}${err}")
  endif()
  string(REPLACE ";" "\n" input "${ARGN}")
  file(WRITE ${WORK_DIR}/${kind}.txt "${input}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                          XDG_DATA_HOME=${WORK_DIR}/state HO_FIXED_FRAME_MS=100 HO_QUIT_AFTER_FRAMES=${frames}
                          HO_RANDOM_SEED=7 HO_LOG_FILE=${WORK_DIR}/${kind}.log HO_SCREENSHOT=${WORK_DIR}/${kind}.png
                          HO_INPUT_SCRIPT=${WORK_DIR}/${kind}.txt ${HOGAME}
                  WORKING_DIRECTORY ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "hogame (docs/examples/${kind}): exit ${rc}\n${out}${err}")
  endif()
  file(READ ${WORK_DIR}/${kind}.log log)
  if(log MATCHES "Loading error|ERROR|Error[: ]|Warning|No content")
    message(FATAL_ERROR "${kind}.log:\n${log}")
  endif()
endfunction()

function(example_click list frame x y)
  math(EXPR up "${frame} + 2")
  set(${list} ${${list}} "${frame} move ${x} ${y}" "${frame} down left" "${up} up left" PARENT_SCOPE)
endfunction()

function(example_expect_pixels picture)
  foreach(point ${ARGN})
    string(REPLACE ":" ";" parts ${point})
    list(GET parts 0 xy)
    list(GET parts 1 colour)
    separate_arguments(xy)
    pixel(${picture} ${xy} value)
    if(NOT value STREQUAL colour)
      message(FATAL_ERROR "${picture} pixel ${xy}: '${value}', expected ${colour}")
    endif()
  endforeach()
endfunction()
