# Killing the sample game (kill -9) while it saves never costs the player the game: every start after a
# kill loads one whole save, every item is in exactly one place (in its room, in the bar, or used), and the
# game plays on to the end of the story. HO_PAUSE_AT stops the game at a named moment of a save, where the
# test kills it: with XML saves ("serialization.xml=1", a copy of the sample) between two files of one save
# (the pause "set-file" after the save's "global.sav", the first file the writer writes; "@/global.sav"
# counts only those passes), with binary saves just before the new file is renamed over the old one
# ("file-replace", counting the commits of the game's save file). A kill leaves the save before the killed
# one, which the next start reads; with XML saves that start logs that the newest save was not written
# whole.
#
# Two chains run side by side, each run starting from a copy of the state the run before it left, as in
# demo_playthrough.cmake (whose inputs, frames and pixels are used here):
# - XML, from a save folder written before save sets (tests/data/save/demo_xml_before_sets: the second
#   room, the coin in the bar). A start is killed at its first save, the first set written over that
#   folder; the next start reads the folder's own files and is killed at its second save (the cellar
#   entered, the coin used on the door); the next at its third (back from the cellar, the amulet in the
#   bar); the next plays the cellar and quits. Then a start killed at its first save, and one that plays
#   the six mini-games and the credits in one run, to the start screen. After each kill the save on the
#   disk is read with "hotool save dump" (its current set): the coin shown in the first room, in the bar,
#   or used on the door (its task completed), the amulet in the unfinished cellar, in the bar, or used, each
#   in exactly one place, the place the game had reached before the killed save.
# - binary: a new game killed at its second save (entering the second room with the coin); the next start
#   reads the first (the first room, the coin still there), picks the coin up again and is in the second room
#   with the coin in the bar and the door closed when the window is closed.
#
# Frames follow lib/Demo.cmake. A continued start opens the saved room as a new game opens the first one,
# so the first part's input serves a new game and a game continued in the first room alike; a game
# continued in the second room is 285 frames ahead of the first part (its room is shown by 190, where the
# first part entered it through the portal at 396 and uses it from 475), one continued in the cellar 479.
# In the run of the mini-games each game's input follows the one before it by the frames its run of the
# playthrough took after the second room was shown (from 190 to its end), rounded up to 5 frames (8 ticks,
# so that each frame has the same share of ticks as there).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(profile Varno/LanternOfVarnoHollow)
set(typed_start ${DEMO_START_INPUT})
set(continued_start ${DEMO_START_INPUT})
list(FILTER continued_start EXCLUDE REGEX " text ")
set(wall 0xFF4F3B2B)

file(COPY ${SOURCE_DIR}/samples/demo/ DESTINATION ${WORK_DIR}/xml-game)
file(APPEND ${WORK_DIR}/xml-game/data/game.cfg "serialization.xml=1\n")

# ahead(OUT OFFSET LINES...): the lines OFFSET frames earlier.
function(ahead out offset)
  set(moved "")
  foreach(line ${ARGN})
    string(REGEX MATCH "^([0-9]+) (.*)$" match "${line}")
    math(EXPR frame "${CMAKE_MATCH_1} - ${offset}")
    list(APPEND moved "${frame} ${CMAKE_MATCH_2}")
  endforeach()
  set(${out} ${moved} PARENT_SCOPE)
endfunction()

# The first part (demo_playthrough.cmake's first run): the coin, the portal, the coin on the door, the
# cellar and its objects, back in the second room, the bar, the quit button.
set(to_room2 "")
demo_click(to_room2 186 300 450)
list(APPEND to_room2 "191 move 700 100")
demo_click(to_room2 396 960 500)
list(APPEND to_room2 "401 move 700 100")
set(in_room2 "526 move 473 740")
demo_click(in_room2 578 473 729)
demo_click(in_room2 586 512 360)
list(APPEND in_room2 "596 move 700 100")
demo_click(in_room2 606 512 360)
list(APPEND in_room2 "611 move 700 100")
set(in_cellar "")
foreach(point "686 150 200" "692 480 230" "796 300 150" "802 620 420" "808 880 250" "814 760 140" "820 200 480"
              "826 420 540" "966 860 520" "972 600 580" "978 90 600")
  separate_arguments(xy UNIX_COMMAND "${point}")
  demo_click(in_cellar ${xy})
endforeach()
list(APPEND in_cellar "984 move 1000 100" "1146 move 700 745")
demo_click(in_cellar 1216 40 40)
ahead(from_room2 285 ${in_room2} ${in_cellar})
ahead(from_cellar 479 ${in_cellar})

# The mini-games and the credits (demo_playthrough.cmake's later runs), each from a continued start.
set(match3 "")
demo_click(match3 201 160 120)
list(APPEND match3 "206 move 900 100" "301 move 576 400" "301 down left" "304 move 536 400" "307 up left"
     "309 move 900 100")
demo_click(match3 511 64 700)
list(APPEND match3 "516 move 700 100")
set(orchard "")
demo_click(orchard 201 280 120)
list(APPEND orchard "206 move 900 100" "301 move 384 464" "301 down left" "304 move 424 464" "307 up left"
     "309 move 900 100" "381 move 512 336" "381 down left" "384 move 512 296" "387 up left" "389 move 900 100")
demo_click(orchard 635 64 500)
list(APPEND orchard "640 move 700 100")
set(mahjong "")
demo_click(mahjong 201 400 120)
list(APPEND mahjong "206 move 900 100")
set(frame 335)
foreach(round RANGE 1 20)
  foreach(column 0 1 2)
    math(EXPR x "374 + 100 * ${column}")
    demo_click(mahjong ${frame} ${x} 392)
    math(EXPR frame "${frame} + 4")
  endforeach()
endforeach()
list(APPEND mahjong "${frame} move 900 100")
math(EXPR back "${frame} + 80")
demo_click(mahjong ${back} 64 700)
math(EXPR away "${back} + 5")
math(EXPR mahjong_end "${back} + 100")
list(APPEND mahjong "${away} move 700 100")
set(bubble "")
demo_click(bubble 201 620 120)
list(APPEND bubble "206 move 500 300")
demo_click(bubble 285 500 300)
set(chain "")
demo_click(chain 201 740 120)
list(APPEND chain "206 move 380 300")
demo_click(chain 335 380 300)
list(APPEND chain "338 move 700 500")
set(untangle "")
demo_click(untangle 201 860 120)
list(APPEND untangle "206 move 1000 20" "291 move 394 582" "292 down left" "295 move 450 600" "298 move 520 630"
     "301 move 600 660" "304 up left" "307 move 1000 20" "311 move 630 582" "312 down left" "315 move 560 610"
     "318 move 490 640" "321 move 420 660" "324 up left" "327 move 1000 20")
set(credits "")
demo_click(credits 201 960 640)
list(APPEND credits "206 move 1000 20")

# The mini-games and the credits in one run: each game's lines moved by the frames the games before it took.
set(story "")
set(offset 0)
foreach(stage match3:611 orchard:725 mahjong:${mahjong_end} bubble:510 chain:565 untangle:525 credits:760)
  string(REPLACE ":" ";" stage ${stage})
  list(GET stage 0 name)
  list(GET stage 1 frames)
  math(EXPR back "0 - ${offset}")
  ahead(moved ${back} ${${name}})
  list(APPEND story ${moved})
  math(EXPR story_end "${offset} + ${frames}")
  math(EXPR offset "${offset} + (${frames} - 190 + 4) / 5 * 5")
endforeach()

# run(CHAIN NAME FROM START FRAMES PAUSE LINES...): a run of the chain, in a copy of the state the run FROM
# left ("before": the save folder written before sets; "-": a new state), with the start screen's input
# START and the lines, until FRAMES; killed at the pause PAUSE ("-": it ends by itself).
function(run chain name from start frames pause)
  demo_shift_lines(lines ${ARGN})
  math(EXPR frames "${frames} + ${DEMO_START_SHIFT}")
  string(REPLACE ";" "\n" input "10 down left;12 up left;${${start}};${lines}")
  file(WRITE ${WORK_DIR}/${name}.txt "${input}\n")
  file(APPEND ${WORK_DIR}/${chain}.runs "${name} ${from} ${frames} ${pause}\n")
endfunction()

run(xml xml-first before continued_start 1115 "set-file:1@/global.sav" ${from_room2})
run(xml xml-door xml-first continued_start 1115 "set-file:2@/global.sav" ${from_room2})
run(xml xml-cellar xml-door continued_start 1115 "set-file:3@/global.sav" ${from_room2})
run(xml xml-amulet xml-cellar continued_start 921 - ${from_cellar})
run(xml xml-story-killed xml-amulet continued_start ${story_end} "set-file:1@/global.sav" ${story})
run(xml xml-story xml-story-killed continued_start ${story_end} - ${story})
run(binary binary-new - typed_start 1400 "file-replace:2@profile_Wren_hollow.sav" ${to_room2} ${in_room2})
run(binary binary-coin binary-new continued_start 600 - ${to_room2} "476 close")
file(COPY ${SOURCE_DIR}/tests/data/save/demo_xml_before_sets/ DESTINATION ${WORK_DIR}/before-state)

file(WRITE ${WORK_DIR}/crash.sh "
set -u
work='${WORK_DIR}'
# chain CHAIN GAME: each run of CHAIN.runs in a copy of the state its predecessor left; a run with a pause is
# killed (kill -9) once the log says it paused, at most 120 s after its start.
chain() {
  while read -r name from frames pause; do
    rm -rf $work/$name-state
    mkdir -p $work/$name-state
    [ $from = - ] || cp -r $work/$from-state/. $work/$name-state/
    settings=''
    [ $pause = - ] || settings=\"HO_PAUSE_AT=$pause\"
    (cd $2 && exec env XDG_DATA_HOME=$work/$name-state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=$frames \\
       HO_RANDOM_SEED=7 HO_LOG_FILE=$work/$name.log HO_SCREENSHOT=$work/$name.png \\
       HO_INPUT_SCRIPT=$work/$name.txt $settings '${HOGAME}') >/dev/null 2>&1 &
    pid=$!
    if [ $pause = - ]; then
      wait $pid
      echo \"$name exit $?\" >> $work/$1.result
      continue
    fi
    for i in $(seq 1 2400); do
      [[ $(< $work/$name.log) == *'Paused at'* ]] && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    line=$(grep -m1 'Paused at' $work/$name.log)
    echo \"$name killed \${line#*Paused at }\" >> $work/$1.result
  done < $work/$1.runs
}
chain xml $work/xml-game &
chain binary '${SOURCE_DIR}/samples/demo' &
wait
")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0
                        bash ${WORK_DIR}/crash.sh RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "crash.sh: exit ${rc}\n${out}${err}")
endif()
file(READ ${WORK_DIR}/xml.result xml_result)
file(READ ${WORK_DIR}/binary.result binary_result)
set(results "${xml_result}${binary_result}")

# places(SAVE OUT): "COIN AMULET" from the save folder's current set, each the one place it holds ("room",
# "bar", "used"; "cellar" for the amulet), or its places joined by "+" when it holds more than one or none.
set(coin_places "room:room.sav/Scene\\[room\\]/ELEMENTS/Element\\[coin\\]/_IsVisible bool true"
                "bar:PICKED_INVENTORY_ITEM/value string coin\n"
                "used:room2.sav/Scene\\[room2\\]/TASKS/Task\\[open_door\\]/_IsCompletedValue vtNumber 1")
set(amulet_places "cellar:room2_ho_cellar.sav/Scene\\[room2_ho_cellar\\]/_IsHOFinished bool false"
                  "bar:PICKED_INVENTORY_ITEM/value string amulet\n"
                  "used:item\\[amulet\\]/_UsedValue vtNumber 1")
function(places folder out)
  execute_process(COMMAND ${HOTOOL} save dump ${folder} RESULT_VARIABLE dump_rc OUTPUT_VARIABLE dump
                  ERROR_VARIABLE dump_err)
  if(NOT dump_rc EQUAL 0)
    message(FATAL_ERROR "${folder}: the save does not read whole: ${dump_err}")
  endif()
  set(result "")
  foreach(item coin amulet)
    set(found "")
    foreach(rule ${${item}_places})
      string(FIND "${rule}" ":" colon)
      string(SUBSTRING "${rule}" 0 ${colon} place)
      math(EXPR colon "${colon} + 1")
      string(SUBSTRING "${rule}" ${colon} -1 line)
      if(dump MATCHES "${line}")
        list(APPEND found ${place})
      endif()
    endforeach()
    string(REPLACE ";" "+" found "${found}")
    list(APPEND result "${found}")
  endforeach()
  string(REPLACE ";" " " result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Every kill came at its pause, in a save of the game; every start after one read the save before it.
set(kills 0)
set(between 0)
set(whole 0)
# killed(NAME FILE PLACES NEXT): the run NAME was killed paused at FILE (a part of the paused path), the
# save it left holds the items at PLACES (XML: checked in the dump; "-" for a binary save), and the start
# NEXT after it read that save.
function(killed name file expected next)
  if(NOT results MATCHES "${name} killed [a-z-]+ [0-9]+: [^\n]*${file}")
    message(FATAL_ERROR "${name}: not killed at a pause in ${file}:\n${results}")
  endif()
  if(NOT expected STREQUAL "-")
    places(${WORK_DIR}/${name}-state/${profile}/profile_Wren_hollow found)
    if(NOT found STREQUAL expected)
      message(FATAL_ERROR "${name}: the save left holds the coin and the amulet at '${found}', not '${expected}'")
    endif()
    file(READ ${WORK_DIR}/${next}.log log)
    if(NOT log MATCHES "its newest save was not written whole")
      message(FATAL_ERROR "${next}: no line about the save cut short:\n${log}")
    endif()
    math(EXPR count "${between} + 1")
    set(between ${count} PARENT_SCOPE)
  endif()
  math(EXPR count "${kills} + 1")
  set(kills ${count} PARENT_SCOPE)
  math(EXPR count "${whole} + 1")
  set(whole ${count} PARENT_SCOPE)
endfunction()

set(paused_set "profile_Wren_hollow/set[.][0-9-]+[.]tmp/global.sav")
killed(xml-first ${paused_set} "bar cellar" xml-door)
killed(xml-door ${paused_set} "bar cellar" xml-cellar)
killed(xml-cellar ${paused_set} "used cellar" xml-amulet)
killed(xml-story-killed ${paused_set} "used bar" xml-story)
killed(binary-new "profile_Wren_hollow.sav" - binary-coin)

# The first kill left the folder written before sets as it was, and the start after it read the folder's own
# files; once a set was written, the folder held only sets.
set(folder ${WORK_DIR}/xml-first-state/${profile}/profile_Wren_hollow)
file(GLOB left RELATIVE ${folder} ${folder}/*.sav)
list(LENGTH left count)
if(count EQUAL 0 OR IS_DIRECTORY ${folder}/set.1)
  message(FATAL_ERROR "xml-first: the folder written before sets is not as it was: '${left}'")
endif()
file(READ ${WORK_DIR}/xml-door.log log)
if(NOT log MATCHES "reading the one before it, the save folder's own files")
  message(FATAL_ERROR "xml-door: the save read is not the folder's own files:\n${log}")
endif()
set(folder ${WORK_DIR}/xml-door-state/${profile}/profile_Wren_hollow)
file(GLOB left RELATIVE ${folder} ${folder}/*)
if(NOT left MATCHES "^set[.][0-9]+;set[.][0-9-]+[.]tmp$")
  message(FATAL_ERROR "xml-door: the save folder holds '${left}', not a set and the one cut short")
endif()

# The runs that ended by themselves: exit 0; no start read a damaged save.
foreach(name xml-amulet xml-story binary-coin)
  if(NOT results MATCHES "${name} exit 0")
    message(FATAL_ERROR "${name}: did not end by itself:\n${results}")
  endif()
endforeach()
file(GLOB logs ${WORK_DIR}/*.log)
foreach(log_file ${logs})
  file(READ ${log_file} log)
  if(log MATCHES "damaged|corrupt|cannot be read|older than|Loading error|ERROR|Error[: ]")
    message(FATAL_ERROR "${log_file}:\n${log}")
  endif()
endforeach()

# The cellar played, the game is in the second room: the open door, the amulet in the bar's first slot,
# the credits portal still hidden (demo_playthrough.cmake's first run); its save holds the same.
demo_expect_pixels(${WORK_DIR}/xml-amulet.png "20 120:${wall}" "512 360:0xFF6FA8DC" "452 270:0xFF0D0D0D"
                   "449 705:0xFF3BC98E" "473 729:0xFFE8F5A0" "960 640:${wall}")
places(${WORK_DIR}/xml-amulet-state/${profile}/profile_Wren_hollow found)
if(NOT found STREQUAL "used bar")
  message(FATAL_ERROR "xml-amulet: the coin and the amulet at '${found}'")
endif()
# The six games solved, the credits portal showed and the credits ended on the start screen: its backdrop
# and its start button.
demo_expect_pixels(${WORK_DIR}/xml-story.png "20 120:0xFF16202C" "512 300:0xFF22344A" "512 460:0xFFB8E986")
# The binary game continued from the save before the kill: the coin picked again and in the bar, the door
# closed (demo_inventory.cmake's pixels).
demo_expect_pixels(${WORK_DIR}/binary-coin.png "449 705:0xFF8A6D1E" "473 729:0xFFF5D76E" "20 120:${wall}"
                   "512 360:0xFF9E5B3A")
message(STATUS "${kills} kills (${between} between two files of one save), ${whole} whole saves loaded")
