# hotool window: opens the game window headless, clears and presents frames, saves the back buffer as PNG.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(env ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy)

execute_process(COMMAND ${env} HO_LOG_FILE=w.log ${HOTOOL} window --size 640x480 --frames 30 --clear 336699 --shot w.png
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hotool window: exit ${rc}\n${out}${err}")
endif()
if(NOT out MATCHES "^frames=30 avg_ms=[0-9]+\\.[0-9][0-9]\n$")
  message(FATAL_ERROR "hotool window printed '${out}'")
endif()
file(READ ${WORK_DIR}/w.log log)
if(NOT log MATCHES "D3D9: game window successfully created, actual size is 640x480")
  message(FATAL_ERROR "w.log lacks the creation line:\n${log}")
endif()

function(expect_image file size)
  execute_process(COMMAND ${HOTOOL} image info ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES " w=${size} ")
    message(FATAL_ERROR "hotool image info ${file}: exit ${rc}, '${out}'")
  endif()
endfunction()

# The colour at a grid of points, corners and edges included.
function(expect_colour file width height colour)
  math(EXPR right "${width} - 1")
  math(EXPR bottom "${height} - 1")
  math(EXPR midX "${width} / 2")
  math(EXPR midY "${height} / 2")
  foreach(x 0 1 ${midX} ${right})
    foreach(y 0 1 ${midY} ${bottom})
      execute_process(COMMAND ${HOTOOL} image px ${file} ${x} ${y} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
      if(NOT rc EQUAL 0 OR NOT out STREQUAL "${colour}\n")
        message(FATAL_ERROR "${file} pixel ${x},${y}: exit ${rc}, '${out}', expected ${colour}")
      endif()
    endforeach()
  endforeach()
endfunction()

expect_image(${WORK_DIR}/w.png "640 h=480")
expect_colour(${WORK_DIR}/w.png 640 480 0xFF336699)

# The automation settings: the window closes itself after 5 frames and leaves the last frame as PNG.
execute_process(COMMAND ${env} HO_QUIT_AFTER_FRAMES=5 HO_SCREENSHOT=auto.png HO_FIXED_FRAME_MS=10
                        ${HOTOOL} window --size 96x64 --frames 100 --clear C08040
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^frames=5 ")
  message(FATAL_ERROR "hotool window with HO_QUIT_AFTER_FRAMES: exit ${rc}, '${out}${err}'")
endif()
expect_image(${WORK_DIR}/auto.png "96 h=64")
expect_colour(${WORK_DIR}/auto.png 96 64 0xFFC08040)

# A malformed input script stops the run and names the line.
file(WRITE ${WORK_DIR}/bad.txt "# comment\n0 move 10 10\n1 down sideways\n")
execute_process(COMMAND ${env} HO_INPUT_SCRIPT=bad.txt ${HOTOOL} window --size 32x32 --frames 3
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "line 3")
  message(FATAL_ERROR "malformed HO_INPUT_SCRIPT: exit ${rc}, '${err}'")
endif()

# Bad arguments.
execute_process(COMMAND ${env} ${HOTOOL} window --size 640 --frames 3 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "hotool window --size 640: expected a failure")
endif()
