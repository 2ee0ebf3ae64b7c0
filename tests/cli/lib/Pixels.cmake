# pixel(FILE X Y OUT): the pixel word of a picture as "hotool image px" prints it (0xAARRGGBB).
# demo_click(LIST FRAME X Y): appends to LIST the input lines of a click at (X, Y) on FRAME, released 2 frames
# later.
# demo_expect_pixels(PICTURE "X Y:0xAARRGGBB"...): each point of the picture has that colour.
# demo_add_frames(OUT DELTA LINES...): OUT := the input lines with DELTA added to each frame (none may fall
# below 0).
function(pixel file x y out)
  execute_process(COMMAND ${HOTOOL} image px ${file} ${x} ${y} OUTPUT_VARIABLE value RESULT_VARIABLE rc)
  string(STRIP "${value}" value)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hotool image px ${file} ${x} ${y}: exit ${rc}")
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

function(demo_click list frame x y)
  math(EXPR up "${frame} + 2")
  set(${list} ${${list}} "${frame} move ${x} ${y}" "${frame} down left" "${up} up left" PARENT_SCOPE)
endfunction()

function(demo_add_frames out delta)
  set(shifted "")
  foreach(line ${ARGN})
    if(line MATCHES "^([0-9]+) (.*)$")
      math(EXPR frame "${CMAKE_MATCH_1} + ${delta}")
      if(frame LESS 0)
        message(FATAL_ERROR "input line '${line}' falls before the first frame")
      endif()
      list(APPEND shifted "${frame} ${CMAKE_MATCH_2}")
    else()
      list(APPEND shifted "${line}")
    endif()
  endforeach()
  set(${out} ${shifted} PARENT_SCOPE)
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
