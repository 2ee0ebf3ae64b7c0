# The example games of docs/examples/, each checked and played once, headless.
#
# example_play(KIND FRAMES LINES...): copies docs/examples/KIND into WORK_DIR (so that no run leaves a file in the
# source tree), runs "hotool check" on the copy, which must print nothing and exit 0, then plays it until FRAMES
# with the input lines ("FRAME move X Y", "FRAME down left", ...). The run has 100 ms frames (ten logic
# ticks each) and a fixed random seed; it must exit 0 and print nothing, its log (WORK_DIR/KIND.log) must hold
# no error, and WORK_DIR/KIND.png is a screenshot of its last frame.
#
# Timing: an example has no splash picture, so the game shows four seconds of black first. A frame advances
# the splash by the average of the last eight frame times (1000/60 while there is none above 0), so the first
# nine frames add 16.7 + 16.7 + 50 + 66.7 + 75 + 80 + 83.3 + 85.7 + 87.5 ms and every later one 100: the
# splash reaches 4000 ms on frame 44, and the start scene is drawn from frame 45 on. It opens over half a
# second (its "#open_time", 0.5 by default) and takes the player's clicks from frame 52 on; the examples'
# tests click from frame 60 on. Clicks and pixel checks: demo_click and demo_expect_pixels (lib/Pixels.cmake).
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
