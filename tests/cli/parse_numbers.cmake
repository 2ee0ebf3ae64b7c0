# hotool parse: the engine's number rules on the command line.
function(expect_output expected)
  execute_process(COMMAND ${HOTOOL} ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hotool ${ARGN}: exit ${rc}")
  endif()
  if(NOT out STREQUAL "${expected}\n")
    message(FATAL_ERROR "hotool ${ARGN}: expected '${expected}', got '${out}'")
  endif()
endfunction()

expect_output("1740 -185 82" parse int 12ab -2.5 1x)
expect_output("3.25 -0.5 0.5 633" parse float 3.25 -0.5 .5 1e3)
expect_output("4 -7 29" parse int "4 2" -7 --1)

execute_process(COMMAND ${HOTOOL} parse hex 1 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "hotool parse hex: expected a usage error")
endif()
