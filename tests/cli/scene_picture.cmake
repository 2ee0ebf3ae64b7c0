# hotool scene render and scene hit: a red 40x40 square about (40, 40) at z 10 behind a blue 20x20 square
# about (50, 50) at z 5, in a 128x128 game; without game.xml the picture is 1024x768.
set(ENV{SDL_VIDEODRIVER} offscreen)
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/tests/data/scene_picture/ DESTINATION ${WORK_DIR}/data)

execute_process(COMMAND ${HOTOOL} scene render ${WORK_DIR}/data scenes/room/room ${WORK_DIR}/room.png --ticks 1
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "render failed (${status}): ${err}")
endif()
file(READ ${WORK_DIR}/room.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 size)
if(NOT size STREQUAL "0000008000000080")
  message(FATAL_ERROR "room.png has the wrong size: ${size}")
endif()
foreach(probe "21 21 0xFFFF0000" "58 30 0xFFFF0000" "40 40 0xFF0000FF" "59 59 0xFF0000FF" "45 58 0xFF0000FF"
              "19 40 0xFF000000" "60 60 0xFF000000" "100 100 0xFF000000")
  separate_arguments(parts UNIX_COMMAND "${probe}")
  list(GET parts 0 x)
  list(GET parts 1 y)
  list(GET parts 2 expected)
  execute_process(COMMAND ${HOTOOL} image px ${WORK_DIR}/room.png ${x} ${y} OUTPUT_VARIABLE pixel
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT pixel STREQUAL expected)
    message(FATAL_ERROR "pixel ${x},${y}: ${pixel}, expected ${expected}")
  endif()
endforeach()

foreach(probe "40 40 front" "59.5 50 front" "25 25 back" "59 21 back" "60 60 -" "100 100 -" "19.9 30 -")
  separate_arguments(parts UNIX_COMMAND "${probe}")
  list(GET parts 0 x)
  list(GET parts 1 y)
  list(GET parts 2 expected)
  execute_process(COMMAND ${HOTOOL} scene hit ${WORK_DIR}/data scenes/room/room ${x} ${y} --ticks 1
                  OUTPUT_VARIABLE name RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT name STREQUAL expected)
    message(FATAL_ERROR "hit ${x},${y}: '${name}' (${status}), expected ${expected}")
  endif()
endforeach()

# The OpenGL renderer (HO_RENDERER=gl) renders the same picture.
execute_process(COMMAND ${CMAKE_COMMAND} -E env HO_RENDERER=gl
                        ${HOTOOL} scene render ${WORK_DIR}/data scenes/room/room ${WORK_DIR}/room_gl.png --ticks 1
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "render on OpenGL failed (${status}): ${err}")
endif()
execute_process(COMMAND ${HOTOOL} image diff ${WORK_DIR}/room.png ${WORK_DIR}/room_gl.png 3 OUTPUT_VARIABLE out)
if(NOT out MATCHES "^differing=0 pixels=16384")
  message(FATAL_ERROR "the OpenGL picture differs: ${out}")
endif()

file(REMOVE ${WORK_DIR}/data/game.xml)
execute_process(COMMAND ${HOTOOL} scene render ${WORK_DIR}/data scenes/room/room ${WORK_DIR}/wide.png --ticks 1
                RESULT_VARIABLE status)
file(READ ${WORK_DIR}/wide.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 size)
if(NOT status EQUAL 0 OR NOT size STREQUAL "0000040000000300")
  message(FATAL_ERROR "without game.xml: status ${status}, size ${size}")
endif()

execute_process(COMMAND ${HOTOOL} scene hit ${WORK_DIR}/data scenes/room/missing 1 1 ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT err MATCHES "ERROR: no scene file scenes/room/missing")
  message(FATAL_ERROR "missing scene: status ${status}, ${err}")
endif()
execute_process(COMMAND ${HOTOOL} scene hit ${WORK_DIR}/data scenes/room/room 1 RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "a missing coordinate: status ${status}, expected 2")
endif()

