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
# Two chains run side by side, each run starting from a copy of the state the run before it left, with the
# story's inputs (lib/Story.cmake) and demo_playthrough.cmake's frames and pixels:
# - XML, from a save folder written before save sets (tests/data/save/demo_xml_before_sets: the second
#   room, the coin in the bar). A start is killed at its first save, the first set written over that
#   folder; the next start reads the folder's own files and is killed at its second save (the cellar
#   entered, the coin used on the door); the next at its third (back from the cellar, the amulet in the
#   bar); the next plays the cellar, finds the workshop's gear and crank and quits from the HUD's menu. Then a
#   start killed at its first save, and one that mends the workshop's music box, plays the six mini-games and
#   the credits in one run, to the start screen. After each kill the save on the disk is read with "hotool
#   save dump" (its current set): the coin shown in the first room, in the bar, or used on the door (its task
#   completed), the amulet in the unfinished cellar, in the bar, or used, the gear and the crank in the
#   workshop, in its bar, or used, the star in the box or in the bar, each in exactly one place, the place the
#   game had reached before the killed save.
# - binary: a new game killed at its second save (entering the second room with the coin); the next start
#   reads the first (the first room, the coin still there), picks the coin up again and is in the second room
#   with the coin in the bar and the door closed when the window is closed.
#
# Frames follow lib/Demo.cmake, every run DEMO_SPLASH_FRAMES earlier, as it skips the splash
# (HO_SKIP_SPLASH). A continued start opens the saved room as a new game opens the first one, so the first
# part's input serves a new game and a game continued in the first room alike; a game
# continued in the second room is 285 frames ahead of the first part (its room is shown by 190, where the
# first part entered it through the portal at 396 and uses it from 475), one continued in the cellar 479.
# In the run of the workshop and the mini-games each part's input follows the one before it by the frames its
# run of the playthrough took after the room it starts in was shown (from 190 to its end), rounded up to 5
# frames (8 ticks, so that each frame has the same share of ticks as there).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Story.cmake)
set(profile Varno/LanternOfVarnoHollow)
set(typed_start ${DEMO_START_INPUT})
set(continued_start ${DEMO_START_INPUT})
list(FILTER continued_start EXCLUDE REGEX " text ")
set(wall 0xFF4F3B2B)
set(workshop_wall 0xFF3A3026)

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

# The first part (demo_playthrough.cmake's first run, 1500 frames): the coin on the door, the cellar and its
# objects, the workshop's pieces, the quit from the HUD's menu.
ahead(from_room2 285 ${STORY_IN_ROOM2} ${STORY_CELLAR} ${STORY_WORKSHOP} ${STORY_QUIT})
ahead(from_cellar 479 ${STORY_CELLAR} ${STORY_WORKSHOP} ${STORY_QUIT})

# The workshop mended, the mini-games and the credits (demo_playthrough.cmake's later runs, each from a
# continued start, with their frames) in one run.
story_chain(story ends "STORY_WORKSHOP_DONE STORY_MATCH3:780" STORY_ORCHARD:610 STORY_MAHJONG:660
            STORY_BUBBLE:545 STORY_CHAIN:585 STORY_UNTANGLE:525 STORY_CREDITS:760)
list(GET ends -1 story_end)

# run(CHAIN NAME FROM START FRAMES PAUSE LINES...): a run of the chain, in a copy of the state the run FROM
# left ("before": the save folder written before sets; "-": a new state), with the start screen's input
# START and the lines, until FRAMES; killed at the pause PAUSE ("-": it ends by itself).
function(run chain name from start frames pause)
  demo_shift_lines(lines ${ARGN})
  math(EXPR frames "${frames} + ${DEMO_START_SHIFT} - ${DEMO_SPLASH_FRAMES}")
  demo_add_frames(input -${DEMO_SPLASH_FRAMES} ${${start}} ${lines})
  demo_quiet_waits(input ${frames} ${input})
  string(REPLACE ";" "\n" input "${input}")
  file(WRITE ${WORK_DIR}/${name}.txt "${input}\n")
  file(APPEND ${WORK_DIR}/${chain}.runs "${name} ${from} ${frames} ${pause}\n")
endfunction()

run(xml xml-first before continued_start 1215 "set-file:1@/global.sav" ${from_room2})
run(xml xml-door xml-first continued_start 1215 "set-file:2@/global.sav" ${from_room2})
run(xml xml-cellar xml-door continued_start 1215 "set-file:3@/global.sav" ${from_room2})
run(xml xml-workshop xml-cellar continued_start 1021 - ${from_cellar})
run(xml xml-story-killed xml-workshop continued_start ${story_end} "set-file:1@/global.sav" ${story})
run(xml xml-story xml-story-killed continued_start ${story_end} - ${story})
run(binary binary-new - typed_start 1400 "file-replace:2@profile_Wren_hollow.sav" ${STORY_TO_ROOM2}
    ${STORY_IN_ROOM2})
run(binary binary-coin binary-new continued_start 600 - ${STORY_TO_ROOM2} "476 close")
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
       HO_SKIP_SPLASH=1 HO_RANDOM_SEED=7 HO_LOG_FILE=$work/$name.log HO_SCREENSHOT=$work/$name.png \\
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

# places(SAVE OUT): "COIN AMULET GEAR CRANK STAR" from the save folder's current set, each the one place it
# holds ("room", "bar", "used"; "cellar" for the amulet, "workshop" for the gear and the crank, which are in the
# workshop's bar once whole, "box" for the star), or its places joined by "+" when it holds more than one or
# none. A place is a line of the dump, or one that it lacks ("!"): the save folder written before sets comes
# from a version of the sample without the workshop, whose things are where a new game has them.
set(items coin amulet gear crank star)
set(coin_places "room:room.sav/Scene\\[room\\]/ELEMENTS/Element\\[coin\\]/_IsVisible bool true"
                "bar:PICKED_INVENTORY_ITEM/value string coin\n"
                "used:room2.sav/Scene\\[room2\\]/TASKS/Task\\[open_door\\]/_IsCompletedValue vtNumber 1")
set(amulet_places "cellar:room2_ho_cellar.sav/Scene\\[room2_ho_cellar\\]/_IsHOFinished bool false"
                  "bar:PICKED_INVENTORY_ITEM/value string amulet\n"
                  "used:item\\[amulet\\]/_UsedValue vtNumber 1")
foreach(thing gear crank)
  set(key "room2_iho_workshop.sav/Scene\\[room2_iho_workshop\\]/IHO_ITEMS/item\\[${thing}\\]")
  set(${thing}_places "workshop:!${key}/_PickedValue vtNumber 1\n"
                      "bar:${key}/_PickedValue vtNumber 1\n${key}/_UsedValue vtNumber 0\n"
                      "used:${key}/_UsedValue vtNumber 1\n")
endforeach()
set(star_places "box:!var\\[##got_star\\]/value vtNumber 1\n"
                "bar:PICKED_INVENTORY_ITEM/value string star\n"
                "used:INVENTORY_ITEMS/item\\[star\\]/_UsedValue vtNumber 1\n")
function(places folder out)
  execute_process(COMMAND ${HOTOOL} save dump ${folder} RESULT_VARIABLE dump_rc OUTPUT_VARIABLE dump
                  ERROR_VARIABLE dump_err)
  if(NOT dump_rc EQUAL 0)
    message(FATAL_ERROR "${folder}: the save does not read whole: ${dump_err}")
  endif()
  set(result "")
  foreach(item ${items})
    set(found "")
    foreach(rule ${${item}_places})
      string(FIND "${rule}" ":" colon)
      string(SUBSTRING "${rule}" 0 ${colon} place)
      math(EXPR colon "${colon} + 1")
      string(SUBSTRING "${rule}" ${colon} -1 line)
      if(line MATCHES "^!(.*)$")
        if(NOT dump MATCHES "${CMAKE_MATCH_1}")
          list(APPEND found ${place})
        endif()
      elseif(dump MATCHES "${line}")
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
      message(FATAL_ERROR "${name}: the save left holds the ${items} at '${found}', not '${expected}'")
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
killed(xml-first ${paused_set} "bar cellar workshop workshop box" xml-door)
killed(xml-door ${paused_set} "bar cellar workshop workshop box" xml-cellar)
killed(xml-cellar ${paused_set} "used cellar workshop workshop box" xml-workshop)
killed(xml-story-killed ${paused_set} "used bar bar bar box" xml-story)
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
foreach(name xml-workshop xml-story binary-coin)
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

# The cellar played and the workshop's pieces found, the game quit from the HUD's menu in the workshop: the
# pieces gone from its wall, the whole gear with its count and the crank in its bar, the menu's panel
# (demo_playthrough.cmake's first run); its save holds the same.
set(shot ${WORK_DIR}/xml-workshop.png)
demo_expect_pixels(${shot} "20 120:${workshop_wall}" "218 240:${workshop_wall}" "820 221:${workshop_wall}"
                   "282 530:${workshop_wall}" "777 523:${workshop_wall}" "484 724:0xFFB0B8C0" "464 737:0xFFB0B8C0"
                   "463 724:0xFFB0B8C0" "565 715:0xFFC08040" "370 260:0xFF1C2430")
demo_expect_colour_count(${shot} 460 740 504 767 FFFFFF 20)
places(${WORK_DIR}/xml-workshop-state/${profile}/profile_Wren_hollow found)
if(NOT found STREQUAL "used bar bar bar box")
  message(FATAL_ERROR "xml-workshop: the ${items} at '${found}'")
endif()
# The box mended, the six games solved, the credits portal showed and the credits ended on the start screen:
# its backdrop, its start button (start_button.png 160x56 at 512, 460) and the button's word "Start" (F0F8E8,
# game_start.cmake); the save holds the gear and the crank used, the star in the bar.
set(shot ${WORK_DIR}/xml-story.png)
demo_drawn_points(button ${SOURCE_DIR}/samples/demo/data/start/start/start_button.png 512 460 "8 28" "152 28")
demo_expect_pixels(${shot} "20 120:0xFF16202C" "512 300:0xFF22344A" ${button})
demo_expect_colour_count(${shot} 432 446 592 474 F0F8E8 5)
places(${WORK_DIR}/xml-story-state/${profile}/profile_Wren_hollow found)
if(NOT found STREQUAL "used bar used used bar")
  message(FATAL_ERROR "xml-story: the ${items} at '${found}'")
endif()
# The binary game continued from the save before the kill: the coin picked again and in the bar, the door
# closed (demo_inventory.cmake's pixels).
demo_expect_pixels(${WORK_DIR}/binary-coin.png "449 705:0xFF8A6D1E" "473 729:0xFFF5D76E" "20 120:${wall}"
                   "512 360:0xFF9E5B3A")
message(STATUS "${kills} kills (${between} between two files of one save), ${whole} whole saves loaded")
