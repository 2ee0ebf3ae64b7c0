# pixel(FILE X Y OUT): the pixel word of a picture as "hotool image px" prints it (0xAARRGGBB).
# demo_click(LIST FRAME X Y): appends to LIST the input lines of a click at (X, Y) on FRAME, released 2 frames
# later.
# demo_expect_pixels(PICTURE "X Y:0xAARRGGBB"...): each point of the picture has that colour.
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
