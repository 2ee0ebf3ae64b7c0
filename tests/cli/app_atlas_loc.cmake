# hotool atlas and hotool loc on the application fixture: an untrimmed and a trimmed atlas entry, a name no
# atlas holds, the first of a repeated localization key, a commented row and a missing data folder.
set(data ${SOURCE_DIR}/tests/data/app)

function(expect_output name expected_rc expected)
  execute_process(COMMAND ${HOTOOL} ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL ${expected_rc} OR NOT out STREQUAL "${expected}")
    message(FATAL_ERROR "${name}: exit ${rc}, got '${out}'")
  endif()
endfunction()

expect_output("atlas button" 0 "atlas=ui page=1 x=10 y=20 w=100 h=50 left=0 top=0 right=0 bottom=0\n"
              atlas ${data} button)
expect_output("atlas icon" 0 "atlas=ui page=2 x=4 y=8 w=92 h=54 left=5 top=6 right=7 bottom=8\n"
              atlas ${data} icon)
expect_output("atlas missing" 1 "none\n" atlas ${data} nothing)
# A data folder that is not there is named on standard error (hotool_help.cmake checks the message).
expect_output("atlas without data" 1 "" atlas ${WORK_DIR}/no_such_data button)
expect_output("loc first" 0 "Play\n" loc ${data} menu_play)
expect_output("loc utf8" 0 "Café\n" loc ${data} menu_cafe)
expect_output("loc comment" 1 "" loc ${data} ";note")
expect_output("loc missing" 1 "" loc ${data} menu_quit)
expect_output("loc without data" 1 "" loc ${WORK_DIR}/no_such_data menu_play)
