# Killing the sample game (kill -9) at random moments while it saves never costs the player the game: every
# start after a kill loads a whole save, the newest or the one before it. Six chains run at once, each in a
# state folder of its own (binary saves in even chains, XML in odd ones, in a copy of the sample with
# "serialization.xml=1"); a chain starts the game 9 times (54 kills in all). The first start types the
# name, every later one finds it filled in; each clicks the start button, which loads the player's save, and
# walks between the two rooms (each entry saves the game). Once the start has saved (a save file newer than
# the start) the chain kills the game (kill -9): every other time, as a fixed seed draws it, as soon as a save
# file is being written (its temporary file is there; at most 3 s later), else after a delay drawn from the
# seed (0 to 2 s). The log of every
# start after a kill names no damaged or unreadable save; a last start of each chain only loads and shows, at
# (20, 120), the wall of the first room (2B3A4F) or of the second (4F3B2B): outside the walls' diamonds (which
# reach 256 from 512, 384) and clear of the HUD. The test reports how many kills left a temporary save file
# behind (a write cut short).
#
# Frames follow lib/Demo.cmake: the rooms open DEMO_START_SHIFT frames after frame 128, DEMO_SPLASH_FRAMES
# earlier in each run, which skips the splash (HO_SKIP_SPLASH); the first room's
# portal is at (960, 500), the second room's way back at (64, 500); a walk takes 100 ticks (about 63
# frames), so a click every 75 frames changes rooms each time.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(chains 6)
set(kills 9)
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
math(EXPR skipped "${DEMO_START_SHIFT} - ${DEMO_SPLASH_FRAMES}")
demo_add_frames(walk ${skipped} ${walk})
demo_add_frames(start -${DEMO_SPLASH_FRAMES} ${DEMO_START_INPUT})
string(REPLACE ";" "\n" first "${start};${walk}")
file(WRITE ${WORK_DIR}/walk.txt "${first}\n")
list(FILTER start EXCLUDE REGEX " text ")
string(REPLACE ";" "\n" walk "${start};${walk}")
file(WRITE ${WORK_DIR}/walk-again.txt "${walk}\n")
string(REPLACE ";" "\n" again "${start}")
file(WRITE ${WORK_DIR}/again.txt "${again}\n")
math(EXPR walk_frames "3100 + ${skipped}")
math(EXPR again_frames "166 + ${skipped}")

file(WRITE ${WORK_DIR}/crash.sh "
set -u
work='${WORK_DIR}'
# chain C GAME: kills 1 to ${kills} in the state folder of chain C; every start after the first loads the save
# the previous run left, then walks and saves again before it is killed. The last start only loads.
chain() {
  c=$1 game=$2 x=$3
  state=$work/chain$c
  dir=$state/${profile}
  mkdir -p $state
  for k in $(seq 1 ${kills}); do
    x=$(( (x * 1103515245 + 12345) % 2147483648 ))
    ms=$(( x / 65536 % 2000 ))
    delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
    input=$work/walk.txt
    if [ $k -gt 1 ]; then input=$work/walk-again.txt; fi
    # Temporary files that a kill left are garbage the game never reads; they go, so that only new writes
    # are waited for.
    find $state \\( -name '*.tmp' -o -name '*.temp' \\) -delete
    touch $work/mark$c
    (cd $game && XDG_DATA_HOME=$state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${walk_frames} HO_SKIP_SPLASH=1 \\
       HO_LOG_FILE=$work/chain$c-$k.log HO_INPUT_SCRIPT=$input exec '${HOGAME}') >/dev/null 2>&1 &
    pid=$!
    saved=no
    for i in $(seq 1 1200); do
      if [ -n \"$(find $state/${profile} -newer $work/mark$c -name 'profile_Wren_hollow*' 2>/dev/null)\" ]; then
        saved=yes
        break
      fi
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    # Every other kill (as the seed draws it) waits for a save file being written (a temporary file beside
    # it, at most 3 s) and kills at once; the others wait the delay.
    if [ $(( x / 131072000 % 2 )) -eq 0 ]; then
      how=write
      t=$EPOCHREALTIME
      end=$(( 10#\${t/./} + 3000000 ))
      while kill -0 $pid 2>/dev/null; do
        compgen -G \"$dir/*.t*mp\" >/dev/null || compgen -G \"$dir/*/*.t*mp\" >/dev/null && break
        t=$EPOCHREALTIME
        [ $(( 10#\${t/./} )) -lt $end ] || break
      done
    else
      how=delay
      sleep $delay
    fi
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    status=$?
    torn=$(find $state -newer $work/mark$c \\( -name '*.tmp' -o -name '*.temp' \\) | wc -l)
    echo \"chain $c kill $k saved $saved $how delay $delay status $status torn $torn\" >> $work/chain$c.result
  done
  (cd $game && XDG_DATA_HOME=$state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${again_frames} HO_SKIP_SPLASH=1 \\
     HO_LOG_FILE=$work/chain$c-last.log HO_SCREENSHOT=$work/chain$c.png HO_INPUT_SCRIPT=$work/again.txt \\
     '${HOGAME}') >/dev/null 2>&1
  echo \"chain $c last exit $?\" >> $work/chain$c.result
}
x=${seed}
for c in $(seq 1 ${chains}); do
  x=$(( (x * 1103515245 + 12345) % 2147483648 ))
  if [ $((c % 2)) -eq 0 ]; then game='${SOURCE_DIR}/samples/demo'; else game=$work/xml-game; fi
  chain $c $game $x &
done
wait
")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=1
                        bash ${WORK_DIR}/crash.sh RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "crash.sh: exit ${rc}\n${out}${err}")
endif()

include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)
set(torn 0)
foreach(c RANGE 1 ${chains})
  file(READ ${WORK_DIR}/chain${c}.result result)
  string(REGEX MATCHALL "torn [1-9]" hits "${result}")
  list(LENGTH hits count)
  math(EXPR torn "${torn} + ${count}")
  # Every run saved before it was killed, and the last start ended normally.
  string(REGEX MATCHALL "saved yes" saved "${result}")
  list(LENGTH saved count)
  if(NOT count EQUAL kills OR NOT result MATCHES "last exit 0")
    message(FATAL_ERROR "chain ${c}:\n${result}")
  endif()
  # Every start after a kill read a whole save.
  foreach(k RANGE 2 ${kills})
    file(READ ${WORK_DIR}/chain${c}-${k}.log log)
    if(log MATCHES "damaged|corrupt|cannot be read|older than|Loading error")
      message(FATAL_ERROR "chain ${c}, the start after kill ${k}:\n${log}")
    endif()
  endforeach()
  file(READ ${WORK_DIR}/chain${c}-last.log log)
  if(log MATCHES "damaged|corrupt|cannot be read|older than|Loading error")
    message(FATAL_ERROR "chain ${c}, the last start:\n${log}")
  endif()
  pixel(${WORK_DIR}/chain${c}.png 20 120 wall)
  if(NOT wall STREQUAL "0xFF2B3A4F" AND NOT wall STREQUAL "0xFF4F3B2B")
    message(FATAL_ERROR "chain ${c}: (20, 120) is ${wall}, not a room's wall")
  endif()
endforeach()
math(EXPR all "${chains} * ${kills}")
message(STATUS "${torn} of ${all} kills left a save file half written")
