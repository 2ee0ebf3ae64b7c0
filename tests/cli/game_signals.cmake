# SIGTERM ends the game. Both runs play a copy of the sample with XML saves ("serialization.xml=1"): the
# first room is saved as the player enters it (lib/Demo.cmake's start: the save folder's first set), and a
# click on the lantern (frame 186 at 640, 400, as in demo_room.cmake) saves the game again (the second set)
# in place of lighting it, and then, in the first copy, runs a loop that never ends; in the second it lights
# the lantern first. The test sends one SIGTERM once the second set is there:
# - the game stuck in the endless loop does not answer; 3 s later it ends, killed by the signal, with a
#   line on standard error; its save is the one made before the loop, which a start loads whole: the first
#   room, the lantern unlit;
# - the game that runs on closes the normal way: "on_cleanup" saves it (a third set) and it exits with
#   status 0.
# Each run is given 60 s after the signal before it is killed and the test fails.
#
# "hotool check" ends by either signal too while a script it runs never ends: a third copy's first room
# starts its "init" block with an endless loop; a check of it gets SIGTERM, another SIGINT, 2 s after it
# started, and ends killed by it within 20 s. (A check that stops the loop by itself must have reported it
# before the signal.)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(profile Varno/LanternOfVarnoHollow)

foreach(kind stuck running)
  file(COPY ${SOURCE_DIR}/samples/demo/ DESTINATION ${WORK_DIR}/${kind}-game)
  file(APPEND ${WORK_DIR}/${kind}-game/data/game.cfg "serialization.xml=1\n")
  set(script ${WORK_DIR}/${kind}-game/data/main/scenes/room/room.script)
  file(READ ${script} text)
  if(kind STREQUAL "stuck")
    set(body "call game:save_profile\n    while 1 = 1 {\n    }")
  else()
    set(body "set_image $lantern $lantern_lit\n    call game:save_profile")
  endif()
  string(REPLACE "set_image $lantern $lantern_lit" "${body}" text "${text}")
  file(WRITE ${script} "${text}")
endforeach()

set(lines "")
demo_click(lines 186 640 400)
demo_shift_lines(lines ${lines})
string(REPLACE ";" "\n" input "10 down left;12 up left;${DEMO_START_INPUT};${lines}")
file(WRITE ${WORK_DIR}/input.txt "${input}\n")

# end_by PID SIG SECONDS: sends the signal, waits at most SECONDS for the process to end and prints its
# status; a process still running then is killed and the script fails.
file(WRITE ${WORK_DIR}/end.sh "
end_by() {
  kill -$2 $1
  for i in $(seq 1 $(($3 * 10))); do
    kill -0 $1 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $1 2>/dev/null; then
    kill -9 $1
    echo \"still running $3 s after SIG$2\"
    exit 1
  fi
  wait $1
  echo \"status $?\"
}
")

file(WRITE ${WORK_DIR}/signal.sh "
set -u
work='${WORK_DIR}'
. $work/end.sh
kind=$1
(cd $work/$kind-game && XDG_DATA_HOME=$work/$kind-state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=1000000 \\
   HO_LOG_FILE=$work/$kind.log HO_INPUT_SCRIPT=$work/input.txt exec '${HOGAME}') >$work/$kind.out 2>$work/$kind.err &
pid=$!
saves=$work/$kind-state/${profile}/profile_Wren_hollow
for i in $(seq 1 2400); do
  [ -d $saves/set.2 ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
if [ ! -d $saves/set.2 ]; then
  kill -9 $pid 2>/dev/null
  echo 'the click on the lantern did not save'
  exit 1
fi
end_by $pid TERM 60
")

foreach(kind stuck running)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0
                          bash ${WORK_DIR}/signal.sh ${kind}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${WORK_DIR}/${kind}.err stderr)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${kind}: ${out}${err}\n${stderr}")
  endif()
  set(dump_${kind} "")
  execute_process(COMMAND ${HOTOOL} save dump ${WORK_DIR}/${kind}-state/${profile}/profile_Wren_hollow
                  RESULT_VARIABLE dump_rc OUTPUT_VARIABLE dump_${kind} ERROR_VARIABLE dump_err)
  if(NOT dump_rc EQUAL 0)
    message(FATAL_ERROR "${kind}: the save does not read whole: ${dump_err}")
  endif()
  set(status_${kind} "${out}")
  set(stderr_${kind} "${stderr}")
endforeach()

file(COPY ${SOURCE_DIR}/samples/demo/ DESTINATION ${WORK_DIR}/check-game)
set(script ${WORK_DIR}/check-game/data/main/scenes/room/room.script)
file(READ ${script} text)
string(FIND "${text}" "\ninit {\n" at)
if(at LESS 0)
  message(FATAL_ERROR "room.script: no init block to start with a loop")
endif()
math(EXPR at "${at} + 8")
string(SUBSTRING "${text}" 0 ${at} head)
string(SUBSTRING "${text}" ${at} -1 tail)
file(WRITE ${script} "${head}  while 1 = 1 {\n  }\n${tail}")
# Job control on: a command started in the background keeps SIGINT as it was, not ignored.
file(WRITE ${WORK_DIR}/check.sh "
set -um
work='${WORK_DIR}'
. $work/end.sh
sig=$1
'${HOTOOL}' check $work/check-game >$work/check-$sig.out 2>&1 &
pid=$!
sleep 2
if ! kill -0 $pid 2>/dev/null; then
  wait $pid
  echo \"ended by itself, status $?\"
  exit 0
fi
end_by $pid $sig 20
")
foreach(expected TERM:143 INT:130)
  string(REPLACE ":" ";" expected ${expected})
  list(GET expected 0 sig)
  list(GET expected 1 status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0
                          bash ${WORK_DIR}/check.sh ${sig}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${WORK_DIR}/check-${sig}.out report)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check, SIG${sig}: ${out}${err}\n${report}")
  endif()
  if(out MATCHES "ended by itself")
    if(NOT out MATCHES "status 1\n" OR NOT report MATCHES "room[.]script:[0-9]+: the script does not finish")
      message(FATAL_ERROR "check, SIG${sig}: ${out} before the signal, not reporting the endless loop:\n${report}")
    endif()
  elseif(NOT out MATCHES "status ${status}\n")
    message(FATAL_ERROR "check, SIG${sig}: not ended by the signal: ${out}${err}\n${report}")
  endif()
endforeach()

# Each run's end, its exit status and the last set of its save folder: the stuck game killed by SIGTERM
# (status 128 + 15) after its grace time, its save the click's (the second set); the game that runs on
# closed the normal way, its last save made by "on_cleanup" after the click's (the third). Both saves read
# whole, in the first room.
foreach(expected stuck:143:set.2 running:0:set.3)
  string(REPLACE ":" ";" expected ${expected})
  list(GET expected 0 kind)
  list(GET expected 1 status)
  list(GET expected 2 set)
  if(NOT status_${kind} MATCHES "status ${status}\n")
    message(FATAL_ERROR "${kind}: ${status_${kind}}\n${stderr_${kind}}")
  endif()
  if(NOT IS_DIRECTORY ${WORK_DIR}/${kind}-state/${profile}/profile_Wren_hollow/${set} OR
     NOT dump_${kind} MATCHES "MainScene scene_ref room\n")
    message(FATAL_ERROR "${kind}: the save folder's last set is not ${set}:\n${dump_${kind}}")
  endif()
endforeach()
if(NOT stderr_stuck MATCHES "Not closed within the grace time after the signal to end: ended at once")
  message(FATAL_ERROR "stuck: standard error: ${stderr_stuck}")
endif()

# The stuck game's save continues: a start clicks the start button alone and shows the first room with
# its lantern unlit (the diamond of lantern.png, 6B625A, at its centre, as demo_room.cmake reads it).
set(DEMO_GAME ${WORK_DIR}/running-game)
set(DEMO_STATE ${WORK_DIR}/stuck-state)
list(FILTER DEMO_START_INPUT EXCLUDE REGEX " text ")
demo_play_input(again 190)
demo_expect_pixels(${WORK_DIR}/again.png "20 120:0xFF2B3A4F" "640 400:0xFF6B625A")
