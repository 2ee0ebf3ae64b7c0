# hotool script run: print output on standard output, reports on standard error, ticks, compile errors.
set(data ${SOURCE_DIR}/tests/data/script)
# The tool makes its state folder under XDG_DATA_HOME: one of the test's own.
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/xdg)

execute_process(COMMAND ${HOTOOL} script run run.script --ticks 2 WORKING_DIRECTORY ${data}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(expected_out "sum 10 mean 2.50
count 2
count 1
count 0
both
")
# The unknown logic word is reported with its line and its comparison skipped; the "on" block waits for a
# signal that never fires, so the ticks report nothing.
set(expected_err "Error in script run.script, line 18: Unknown logic operand \"or\"
")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected_out OR NOT err STREQUAL expected_err)
  message(FATAL_ERROR "hotool script run: exit ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()

execute_process(COMMAND ${HOTOOL} script run run.script WORKING_DIRECTORY ${data}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected_out
   OR NOT err STREQUAL "Error in script run.script, line 18: Unknown logic operand \"or\"\n")
  message(FATAL_ERROR "hotool script run without ticks: exit ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()

# A compile error: reported, nothing runs, exit 1.
execute_process(COMMAND ${HOTOOL} script run broken.script --ticks 5 WORKING_DIRECTORY ${data}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL "Error in script broken.script, line 3: Unknown command - frobnicate\n")
  message(FATAL_ERROR "hotool script run broken.script: exit ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()

foreach(bad "run.script;--ticks;x" "run.script;--ticks;-1" "run.script;--ticks")
  execute_process(COMMAND ${HOTOOL} script run ${bad} WORKING_DIRECTORY ${data}
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "hotool script run ${bad}: expected exit 2, got ${rc}")
  endif()
endforeach()

execute_process(COMMAND ${HOTOOL} script run missing.script WORKING_DIRECTORY ${data}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err STREQUAL "hotool script run: cannot read missing.script\n")
  message(FATAL_ERROR "hotool script run missing.script: exit ${rc}, stderr '${err}'")
endif()

# A command that cannot stand at the top level is a report like any other: standard error, not standard
# output, even when the command is "print".
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/root_print.script "print hello\n")
execute_process(COMMAND ${HOTOOL} script run ${WORK_DIR}/root_print.script WORKING_DIRECTORY ${WORK_DIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL "Error: print cannot be used as root command\n")
  message(FATAL_ERROR "hotool script run root_print.script: exit ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
