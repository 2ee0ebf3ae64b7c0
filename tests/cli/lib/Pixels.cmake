# pixel(FILE X Y OUT): the pixel word of a picture as "hotool image px" prints it (0xAARRGGBB).
function(pixel file x y out)
  execute_process(COMMAND ${HOTOOL} image px ${file} ${x} ${y} OUTPUT_VARIABLE value RESULT_VARIABLE rc)
  string(STRIP "${value}" value)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hotool image px ${file} ${x} ${y}: exit ${rc}")
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()
