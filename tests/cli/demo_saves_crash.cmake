# Killing the sample game (kill -9) at a random moment while it saves never costs the player the game: the
# next start loads a whole save, the newest or the one before it. Each run starts the game in a state folder
# of its own, types a name, and walks between the two rooms (each entry saves the game, binary in even runs,
# XML in odd ones, in a copy of the sample with "serialization.xml=1"); once the first save of the rooms is
# on disk it waits a delay drawn from a fixed seed (0 to 1.5 s) and kills the game. A second start in the
# same folder clicks the start button (the name is filled in) and must open a room: its log names no damaged
# or unreadable save, and its last frame shows the wall of the first room (2B3A4F) or of the second (4F3B2B)
# at (20, 120), outside the walls' diamonds (which reach 256 from 512, 384) and clear of the HUD. The runs go
# four at a time.
#
# Frames follow lib/Demo.cmake: the rooms open DEMO_START_SHIFT frames after frame 128; the first room's
# portal is at (960, 500), the second room's way back at (64, 500); a walk takes 100 ticks (about 63
# frames), so a click every 75 frames changes rooms each time.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(runs 52)
set(seed 20261215)
set(profile Varno/LanternOfVarnoHollow)

file(COPY ${SOURCE_DIR}/samples/demo/ DESTINATION ${WORK_DIR}/xml-game)
file(APPEND ${WORK_DIR}/xml-game/data/game.cfg "serialization.xml=1\n")

# The walk: from frame 170 to 2945, the portals in turn.
set(walk "")
foreach(frame RANGE 170 2945 75)
  math(EXPR turn "(${frame} - 170) / 75 % 2")
  if(turn EQUAL 0)
    demo_click(walk ${frame} 960 500)
  else()
    demo_click(walk ${frame} 64 500)
  endif()
  math(EXPR away "${frame} + 5")
  list(APPEND walk "${away} move 700 100")
endforeach()
demo_shift_lines(walk ${walk})
string(REPLACE ";" "\n" walk "10 down left;12 up left;${DEMO_START_INPUT};${walk}")
file(WRITE ${WORK_DIR}/walk.txt "${walk}\n")
list(FILTER DEMO_START_INPUT EXCLUDE REGEX " text ")
string(REPLACE ";" "\n" again "10 down left;12 up left;${DEMO_START_INPUT}")
file(WRITE ${WORK_DIR}/again.txt "${again}\n")
math(EXPR walk_frames "3100 + ${DEMO_START_SHIFT}")
math(EXPR again_frames "200 + ${DEMO_START_SHIFT}")

file(WRITE ${WORK_DIR}/crash.sh "
set -u
work='${WORK_DIR}'
run() {
  i=$1 delay=$2 game=$3
  state=$work/run$i
  mkdir -p $state
  (cd $game && XDG_DATA_HOME=$state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${walk_frames} \\
     HO_LOG_FILE=$work/run$i.log HO_INPUT_SCRIPT=$work/walk.txt exec '${HOGAME}') >/dev/null 2>&1 &
  pid=$!
  for k in $(seq 1 3000); do
    ls $state/${profile} 2>/dev/null | grep -q '^profile_Wren_hollow' && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.01
  done
  sleep $delay
  kill -9 $pid 2>/dev/null
  wait $pid 2>/dev/null
  (cd $game && XDG_DATA_HOME=$state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${again_frames} \\
     HO_LOG_FILE=$work/run$i-again.log HO_SCREENSHOT=$work/run$i.png HO_INPUT_SCRIPT=$work/again.txt \\
     '${HOGAME}') >/dev/null 2>&1
  echo \"run $i delay $delay exit $?\" > $work/run$i.result
}
x=${seed}
for i in $(seq 1 ${runs}); do
  x=$(( (x * 1103515245 + 12345) % 2147483648 ))
  ms=$(( x / 65536 % 1500 ))
  delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
  if [ $((i % 2)) -eq 0 ]; then game='${SOURCE_DIR}/samples/demo'; else game=$work/xml-game; fi
  run $i $delay $game &
  if [ $((i % 4)) -eq 0 ]; then wait; fi
done
wait
")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=1
                        bash ${WORK_DIR}/crash.sh RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "crash.sh: exit ${rc}\n${out}${err}")
endif()

include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)
foreach(i RANGE 1 ${runs})
  file(READ ${WORK_DIR}/run${i}.result result)
  if(NOT result MATCHES "exit 0")
    message(FATAL_ERROR "run ${i}: ${result}")
  endif()
  file(READ ${WORK_DIR}/run${i}-again.log log)
  if(log MATCHES "damaged|corrupt|cannot be read|older than|Loading error")
    message(FATAL_ERROR "run ${i} (${result}): the start after the kill:\n${log}")
  endif()
  pixel(${WORK_DIR}/run${i}.png 20 120 wall)
  if(NOT wall STREQUAL "0xFF2B3A4F" AND NOT wall STREQUAL "0xFF4F3B2B")
    message(FATAL_ERROR "run ${i} (${result}): (20, 120) is ${wall}, not a room's wall")
  endif()
endforeach()
