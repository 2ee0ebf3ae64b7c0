# hotool cfg and hotool intern on a fixture with CR, LF and CR LF line ends, a comment and an empty line.
set(fixture ${SOURCE_DIR}/tests/data/core/mixed.cfg)

execute_process(COMMAND ${HOTOOL} cfg ${fixture} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
set(expected "hud.tooltip.font|3|3|3
|-2.5|-2.5|-185
long|0123456789012345678901234567890123456789|0|0
x|1|1|1
x|2|2|2
a | 1|0|0
|12ab|1740|1740
")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "hotool cfg: exit ${rc}, got:\n${out}")
endif()

function(expect_found key count)
  execute_process(COMMAND ${HOTOOL} cfg ${fixture} --find "${key}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${count}\n")
    message(FATAL_ERROR "hotool cfg --find '${key}': exit ${rc}, expected ${count}, got '${out}'")
  endif()
endfunction()
expect_found(x 2)
expect_found("" 2)
expect_found(comment 0)
expect_found(never_used_key 0)

execute_process(COMMAND ${HOTOOL} cfg ${WORK_DIR}/absent.cfg RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "hotool cfg of a missing file: expected a failure")
endif()

execute_process(COMMAND ${HOTOOL} intern "" a ab OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "0 0\n128 128\n5193 5193\n")
  message(FATAL_ERROR "hotool intern: exit ${rc}, got:\n${out}")
endif()
