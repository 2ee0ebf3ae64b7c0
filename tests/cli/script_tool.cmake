# hotool script: the main command table, and compiling script files with errors and a dump.
set(data ${SOURCE_DIR}/tests/data/script)

# One row a line, the main table's 274 first and then the second match-3's 10: kind, word, signature, a tab
# and the sentence of what the row does.
execute_process(COMMAND ${HOTOOL} script table OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hotool script table: exit ${rc}")
endif()
# The sentences hold ';', which would split CMake's list items.
string(REPLACE ";" "," listed "${out}")
string(REGEX MATCHALL "[^\n]*\n" lines "${listed}")
list(LENGTH lines count)
if(NOT count EQUAL 284)
  message(FATAL_ERROR "hotool script table: expected 284 rows, got ${count}")
endif()
foreach(check "0;0 do B\t`do { ... }`: runs the block at once" "273;6 on_slide ****B\t`on_slide ANGLE "
              "274;0 drop_side e*\t`drop_side " "283;0 count_by_index vf*\t`count_by_index V BOARD ID`: ")
  list(GET check 0 at)
  list(GET check 1 start)
  list(GET lines ${at} row)
  string(FIND "${row}" "${start}" found)
  if(NOT found EQUAL 0)
    message(FATAL_ERROR "hotool script table: row ${at} is '${row}', expected it to begin '${start}'")
  endif()
endforeach()
foreach(row "\n0 call_stack -\t`call_stack`: accepted, and does nothing.\n" "\n3 fun fXXXXXXXXB\t`fun NAME "
            "\n1 include x\t`include NAME`: " "\n5 on aB\t`on !SIGNAL { ... }`: "
            "\n0 math v*X*X*X*X*X*X*X*X*X*\t`math V A OP B")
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
