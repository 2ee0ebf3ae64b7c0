# hotool bench quads prints the time per frame; bad arguments give the usage.
set(ENV{SDL_VIDEODRIVER} offscreen)
execute_process(COMMAND ${HOTOOL} bench quads --size 512x384 --quads 20 --frames 3
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^ms_per_frame=[0-9]+\\.[0-9][0-9]\n$")
  message(FATAL_ERROR "bench quads: status ${status}, output '${out}', errors '${err}'")
endif()
execute_process(COMMAND ${HOTOOL} bench quads --size 512x384 --quads 20 --frames 3 --plain-gl
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^ms_per_frame=[0-9]+\\.[0-9][0-9]\n$")
  message(FATAL_ERROR "bench quads --plain-gl: status ${status}, output '${out}', errors '${err}'")
endif()
foreach(args "quads --size 100x100 --quads 1 --frames 1" "quads --quads 1" "lines --size 512x512")
  separate_arguments(list UNIX_COMMAND "${args}")
  execute_process(COMMAND ${HOTOOL} bench ${list} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "usage")
    message(FATAL_ERROR "bench ${args}: status ${status}, errors '${err}'")
  endif()
endforeach()
# With HO_RENDERER=gl the OpenGL renderer draws; --compare measures the device, the OpenGL renderer and the
# plain loop in one run.
execute_process(COMMAND ${CMAKE_COMMAND} -E env HO_RENDERER=gl ${HOTOOL} bench quads --size 512x384 --quads 20 --frames 3
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^ms_per_frame=[0-9]+\\.[0-9][0-9]\n$")
  message(FATAL_ERROR "bench quads (gl): status ${status}, output '${out}', errors '${err}'")
endif()
execute_process(COMMAND ${HOTOOL} bench quads --size 512x384 --quads 20 --frames 3 --compare
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES
   "^ms_per_frame_device=[0-9.]+\nms_per_frame_gl=[0-9.]+\nms_per_frame_plain=[0-9.]+\ngl_over_plain=[0-9.]+\n$")
  message(FATAL_ERROR "bench quads --compare: status ${status}, output '${out}', errors '${err}'")
endif()
