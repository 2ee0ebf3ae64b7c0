# The sample game drawn through both renderers agrees: the same input at the same frames, once on the
# Direct3D-9-shaped device (the default) and once with HO_RENDERER=gl, and the screenshots may differ by
# more than 3 in a channel at no more than 0.5 % of their pixels. Frames (lib/Demo.cmake: the content starts
# on frame 128): the room at 226 before any click; the room at 326 after the lantern's click at 186 and the
# pointer over the box at 276 (the note faded in, the box open and glowing, the moth and the star at the
# ends of their one-second flights); the second room at 276 after its portal (960, 500) is clicked at 186;
# the bubble shooter behind it at 356 (its portal (620, 120) clicked at 276).
# Sub-pixel edges excluded: none are needed.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(DEMO_ENV HO_RANDOM_SEED=42)

set(lantern "")
demo_click(lantern 186 640 400)
set(second "")
demo_click(second 186 960 500)
list(APPEND second "191 move 700 300")
set(shooter ${second})
demo_click(shooter 276 620 120)
list(APPEND shooter "281 move 500 300")

foreach(run IN ITEMS room lit second shooter)
  if(run STREQUAL "room")
    set(frames 226)
    set(lines "")
  elseif(run STREQUAL "lit")
    set(frames 326)
    set(lines ${lantern} "276 move 200 620")
  elseif(run STREQUAL "second")
    set(frames 276)
    set(lines ${second})
  else()
    set(frames 356)
    set(lines ${shooter})
  endif()
  set(DEMO_ENV HO_RANDOM_SEED=42)
  demo_play_input(${run}_device ${frames} ${lines})
  set(DEMO_ENV HO_RANDOM_SEED=42 HO_RENDERER=gl)
  demo_play_input(${run}_gl ${frames} ${lines})
  file(READ ${WORK_DIR}/${run}_gl.log log)
  if(NOT log MATCHES "OpenGL: ")
    message(FATAL_ERROR "${run}: the OpenGL renderer did not run:\n${log}")
  endif()
  execute_process(COMMAND ${HOTOOL} image diff ${WORK_DIR}/${run}_device.png ${WORK_DIR}/${run}_gl.png 3
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^differing=([0-9]+) pixels=([0-9]+)")
    message(FATAL_ERROR "${run}: image diff: ${rc} ${out}${err}")
  endif()
  set(differing ${CMAKE_MATCH_1})
  set(pixels ${CMAKE_MATCH_2})
  math(EXPR limit "${pixels} / 200")
  message(STATUS "${run}: ${differing} of ${pixels} pixels differ by more than 3")
  if(differing GREATER limit)
    message(FATAL_ERROR "${run}: ${differing} of ${pixels} pixels differ by more than 3 (limit ${limit})")
  endif()
endforeach()
