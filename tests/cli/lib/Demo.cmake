# Plays the sample game headless. demo_play(NAME FRAMES [VAR=VALUE...]): 16 ms frames until FRAMES, the
# extra settings in the environment; the run must exit 0 and its log (WORK_DIR/NAME.log) hold no load error.
# demo_play_input(NAME FRAMES LINES...): as demo_play, with the input lines ("FRAME move X Y", "FRAME down
# left", "FRAME up left") and a screenshot of the last frame, WORK_DIR/NAME.png.
# demo_click(LIST FRAME X Y): appends to LIST the lines of a click at (X, Y) on FRAME, released 2 frames later.
# demo_expect_pixels(PICTURE "X Y:0xAARRGGBB"...): each point of the picture has that colour.
include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)

function(demo_play name frames)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                          XDG_DATA_HOME=${WORK_DIR}/${name} HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${frames}
                          HO_LOG_FILE=${WORK_DIR}/${name}.log ${ARGN} ${HOGAME}
                  WORKING_DIRECTORY ${SOURCE_DIR}/samples/demo RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hogame (${name}): exit ${rc}\n${out}${err}")
  endif()
  file(READ ${WORK_DIR}/${name}.log log)
  if(log MATCHES "Loading error|ERROR|No content")
    message(FATAL_ERROR "${name}.log:\n${log}")
  endif()
endfunction()

function(demo_play_input name frames)
  string(REPLACE ";" "\n" input "${ARGN}")
  file(WRITE ${WORK_DIR}/${name}.txt "${input}\n")
  demo_play(${name} ${frames} HO_SCREENSHOT=${WORK_DIR}/${name}.png HO_INPUT_SCRIPT=${WORK_DIR}/${name}.txt)
endfunction()

function(demo_click list frame x y)
  math(EXPR up "${frame} + 2")
  set(${list} ${${list}} "${frame} move ${x} ${y}" "${frame} down left" "${up} up left" PARENT_SCOPE)
endfunction()

function(demo_expect_pixels picture)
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
