# hotool spine run on the hand-made arm skeleton: callbacks with their ticks (a looping animation's
# completions, events, the end of one that does not loop) and the bones' local poses at the end, all worked
# out from the skeleton's keys; then an unknown animation, a damaged skeleton and a missing one.
set(data ${SOURCE_DIR}/tests/data/spine)

function(expect_run name expected)
  execute_process(COMMAND ${HOTOOL} spine run ${data} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${expected}")
    message(FATAL_ERROR "${name}: exit ${rc}, got:\n${out}${err}")
  endif()
endfunction()

function(expect_failure name message)
  execute_process(COMMAND ${HOTOOL} spine run ${data} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  string(FIND "${err}" "${message}" at)
  if(NOT rc EQUAL 1 OR at EQUAL -1 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${name}: exit ${rc}, out '${out}', err '${err}'")
  endif()
endfunction()

# wave turns upper 90 degrees over 1 s and moves lower 10 out and back (keys at 0, 0.5, 1); events "step"
# at 0.25 s and "hit" at 0.5 s.
expect_run("half way" "1 start wave
25 event step
50 event hit
bone root x=0 y=0 rotation=0
bone upper x=0 y=0 rotation=45
bone lower x=50 y=0 rotation=0
" arm --animate wave --ticks 50 --events)

expect_run("quarter, quiet" "bone root x=0 y=0 rotation=0
bone upper x=0 y=0 rotation=22.5
bone lower x=45 y=0 rotation=0
" arm --animate wave --ticks 25)

expect_run("looping" "1 start wave
25 event step
50 event hit
100 complete wave
125 event step
150 event hit
200 complete wave
225 event step
250 event hit
bone root x=0 y=0 rotation=0
bone upper x=0 y=0 rotation=45
bone lower x=50 y=0 rotation=0
" arm --animate wave --loop --ticks 250 --events)

expect_run("past the end" "1 start wave
25 event step
50 event hit
100 complete wave
100 end wave
bone root x=0 y=0 rotation=0
bone upper x=0 y=0 rotation=90
bone lower x=40 y=0 rotation=0
" arm --animate wave --ticks 120 --events)

# rest holds upper at -30 and turns lower to 45 by 0.5 s, where "step" comes before the end.
expect_run("rest" "1 start rest
50 event step
50 complete rest
50 end rest
bone root x=0 y=0 rotation=0
bone upper x=0 y=0 rotation=-30
bone lower x=40 y=0 rotation=45
" arm --events --ticks 60 --animate rest)

expect_failure("unknown animation" "Cannot find animation: jump" arm --animate jump --ticks 1)
expect_failure("damaged skeleton"
               "Error parsing animation: data/spine/broken/broken.atlas (skin 'default', attachment 'skin': bad bone index of vertex 0)"
               broken --animate wave --ticks 1)
# A number beyond a double's range is damage like any other, not an abort.
expect_failure("number overflow"
               "Error parsing animation: data/spine/overflow/overflow.atlas (Invalid JSON at line 1, column 39: a number out of range)"
               overflow --animate wave --ticks 1)
expect_failure("no skeleton" "Unable to read atlas file: data/spine/nothing/nothing.atlas" nothing --animate wave)
expect_failure("nothing to play" "empty has no animation or no skin" empty --animate wave)

execute_process(COMMAND ${HOTOOL} spine run ${data} arm --ticks 5 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "no animation named: exit ${rc}")
endif()
