# hotool script: the main command table, and compiling script files with errors and a dump.
set(data ${SOURCE_DIR}/tests/data/script)

execute_process(COMMAND ${HOTOOL} script table OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hotool script table: exit ${rc}")
endif()
string(REGEX MATCHALL "[^\n]*\n" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 274)
  message(FATAL_ERROR "hotool script table: expected 274 rows, got ${count}")
endif()
list(GET lines 0 first)
list(GET lines 273 last)
if(NOT first STREQUAL "0 do B\n" OR NOT last STREQUAL "6 on_slide ****B\n")
  message(FATAL_ERROR "hotool script table: unexpected first or last row '${first}' '${last}'")
endif()
foreach(row "0 call_stack -\n" "3 fun fXXXXXXXXB\n" "1 include x\n" "5 on aB\n" "0 math v*X*X*X*X*X*X*X*X*X*\n")
  string(FIND "${out}" "${row}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "hotool script table: row '${row}' missing")
  endif()
endforeach()

set(expected "Error in script room.script, line 10: Unknown command - frobnicate
Error in script extra.script, line 3: Unknown command - frobnicate
Error: set cannot be used as root command
Error: Duplicate task declaration: :open_box
fun &:greet ? ? ? ? ? ? ? ? {}
  print ? 2.50 0.30
task @:open_box ? {}
  on_click 1 {}
    if ? = 1 {} else {}
      set ? 2
action @:look ? {}
set ? 1
task @:open_box ? {}
")
execute_process(COMMAND ${HOTOOL} script compile room.script extra.script --dump
                WORKING_DIRECTORY ${data} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "hotool script compile: expected exit 1, got ${rc}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "hotool script compile: expected\n${expected}\ngot\n${out}")
endif()

execute_process(COMMAND ${HOTOOL} script compile room.script
                WORKING_DIRECTORY ${data} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "Error in script room.script, line 10: Unknown command - frobnicate\n")
  message(FATAL_ERROR "hotool script compile room.script: exit ${rc}, output '${out}'")
endif()
