# hotool save dump of the committed saves (tests/data/save): a content's binary game state (read by its game,
# tests/data/save itself: a content "main" whose one scene is the hall of the save), the same state as a save
# folder (written before sets, and as the newest set of a folder), a data store; then damaged copies of each,
# which print nothing and exit 1.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(saves ${SOURCE_DIR}/tests/data/save)
include(${SOURCE_DIR}/tests/cli/lib/Lines.cmake)

function(dump path)
  execute_process(COMMAND ${HOTOOL} save dump ${path} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
endfunction()

function(expect_lines label count)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: exit ${rc}: ${err}")
  endif()
  string(REGEX MATCHALL "\n" newlines "${out}")
  list(LENGTH newlines lines)
  if(NOT count STREQUAL "any" AND NOT lines EQUAL count)
    message(FATAL_ERROR "${label}: ${lines} lines, expected ${count}:\n${out}")
  endif()
  foreach(line ${ARGN})
    expect_line(${label} "${out}" "${line}")
  endforeach()
endfunction()

function(expect_damaged label)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "hotool save: damaged")
    message(FATAL_ERROR "${label}: exit ${rc}, output '${out}', message '${err}'")
  endif()
endfunction()

# The binary game state is read by its game alone: without the game's folder it is refused.
dump(${saves}/profile_anna_main.sav)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "a game state is read by its game")
  message(FATAL_ERROR "binary without its game: exit ${rc}, output '${out}', message '${err}'")
endif()
# With it, the state read is printed as the save folder the game would write: the head items, door's rows
# with its named values, the script's variables (the array's three elements), signals and the group. The
# version comes first.
dump(${saves}/profile_anna_main.sav ${saves})
expect_lines(binary any
  "version int 37"
  "global.sav/CONTENT[main]/MainScene scene_ref hall"
  "global.sav/CONTENT[main]/_ShowingMessageTotalTime int 250"
  "global.sav/CONTENT[main]/Music sound data/music/theme.ogg"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/_AnimateFromTime int -100"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/_ForcedX float 1234568"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/_ForcedG float 0.21000001"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/_Parent element_ref hall:frame"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/_PointerIndex char -1"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/ELEMENT_PROPERTIES/ElementProperty/NamedVal vtText brass"
  "hall.sav/Scene[hall]/ELEMENTS/Element[lamp]/_IsVisible bool false"
  "hall.sav/Scene[hall]/VARS/var[#score]/value vtNumber 1234567"
  "hall.sav/Scene[hall]/VARS/var[#when]/value vtTime 73588229205"
  "hall.sav/Scene[hall]/VARS/var[#list]/value[1] vtNone -"
  "hall.sav/Scene[hall]/VARS/var[#list]/value[2] vtElement hall:knob"
  "hall.sav/Scene[hall]/SIGNALS/Signal[bell]/FireTimeout int 150"
  "hall.sav/Scene[hall]/GROUPS/Group[crop_window]/element_ref element_ref hall:lamp")
string(FIND "${out}" "version int 37\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "binary: the version is not the first line:\n${out}")
endif()
set(binary "${out}")

# The save folder: two global items; door's rows without its three empty links and four lines of its
# two named values; lamp's without five empty links; the same script records, one line per member.
dump(${saves}/profile_anna_main)
expect_lines(folder 95
  "global.sav/CONTENT[main]/MainScene scene_ref hall"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/_CurrentTime float -12.445679"
  "hall.sav/Scene[hall]/ELEMENTS/Element[door]/ELEMENT_PROPERTIES/ElementProperty/NamedVal vtNumber 4"
  "hall.sav/Scene[hall]/VARS/var[#list]/value[1] vtNone -"
  "hall.sav/Scene[hall]/SIGNALS/Signal[door_opened]/NextIsFired bool true"
  "hall.sav/Scene[hall]/GROUPS/Group[crop_window]/element_ref element_ref hall:lamp")
# The binary state and the folder hold the same play: every line of the folder is a line of the binary
# state (which holds besides the head items the folder's global file lacks and the variables the game's hall
# scene has).
string(REPLACE "\n" ";" folder_lines "${out}")
foreach(line ${folder_lines})
  expect_line("the binary state, beside the folder" "${binary}" "${line}")
endforeach()
dump(${saves}/profile_anna_main/global.sav)
expect_lines(archive 2 "global.sav/CONTENT[main]/_TargetMusicVolume float 0.8")
# A save folder of sets: its newest set (set.12, not set.3, which is damaged here), by a relative path too.
file(COPY ${saves}/profile_anna_main/ DESTINATION ${WORK_DIR}/sets/set.12)
file(WRITE ${WORK_DIR}/sets/set.3/global.sav "PK damaged")
execute_process(COMMAND ${HOTOOL} save dump sets WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
expect_lines(sets 95 "global.sav/CONTENT[main]/MainScene scene_ref hall")

dump(${saves}/progress_store.xml)
set(expected "value/save_revision vtNumber 3
value/timestamp vtText Sat 14:05
value/score vtNumber 1234567
value/player vtText Anna
value/door vtElement $hall:door
value/hall vtScene c'hall
value/list.0 vtNumber 1
value/list.2 vtElement $hall:knob
value/lamp/visible vtNumber 0
value/save_version data 1
")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "store: exit ${rc}:\n${out}")
endif()

# Damage: one byte of a chunk changed, a save archive cut short, a store that is not whole XML.
file(WRITE ${WORK_DIR}/z "Z")
function(overwrite_byte path offset)
  execute_process(COMMAND dd if=${WORK_DIR}/z of=${path} bs=1 seek=${offset} count=1 conv=notrunc
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
endfunction()
function(cut path size)
  execute_process(COMMAND truncate -s ${size} ${path} RESULT_VARIABLE rc)
endfunction()

file(COPY_FILE ${saves}/profile_anna_main.sav ${WORK_DIR}/flipped_main.sav)
overwrite_byte(${WORK_DIR}/flipped_main.sav 300)
dump(${WORK_DIR}/flipped_main.sav ${saves})
expect_damaged(flipped)
file(COPY_FILE ${saves}/profile_anna_main.sav ${WORK_DIR}/cut_main.sav)
cut(${WORK_DIR}/cut_main.sav 500)
dump(${WORK_DIR}/cut_main.sav ${saves})
expect_damaged(cut)

file(COPY ${saves}/profile_anna_main DESTINATION ${WORK_DIR})
cut(${WORK_DIR}/profile_anna_main/hall.sav 600)
dump(${WORK_DIR}/profile_anna_main)
expect_damaged(folder)

file(READ ${saves}/progress_store.xml store)
string(REPLACE "</value>" "" store "${store}")
file(WRITE ${WORK_DIR}/broken_store.xml "${store}")
dump(${WORK_DIR}/broken_store.xml)
expect_damaged(store)

# Arrays nested 65 deep in a save archive, and a store nested 97 elements deep: damage, refused before the
# walk that prints them.
set(open "")
set(close "")
foreach(i RANGE 1 65)
  string(APPEND open "<value evalue_type2=\"14\" type=\"evalue\" evalue_type=\"vtArray\" array_lenght=\"1\">")
  string(APPEND close "</value>")
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR}/deep)
file(WRITE ${WORK_DIR}/deep/data.xml "<Scene><VARS><var name=\"#a\" type=\"var\">${open}${close}</var></VARS></Scene>")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK_DIR}/deep.sav --format=zip data.xml
                WORKING_DIRECTORY ${WORK_DIR}/deep RESULT_VARIABLE rc)
dump(${WORK_DIR}/deep.sav)
expect_damaged(deep_arrays)
if(NOT err MATCHES "arrays nested deeper than 64")
  message(FATAL_ERROR "deep arrays: message '${err}'")
endif()
set(open "")
set(close "")
foreach(i RANGE 1 96)
  string(APPEND open "<k type=\"store\">")
  string(APPEND close "</k>")
endforeach()
file(WRITE ${WORK_DIR}/deep_store.xml "<value>${open}${close}</value>")
dump(${WORK_DIR}/deep_store.xml)
expect_damaged(deep_store)
if(NOT err MATCHES "elements nested deeper than 96")
  message(FATAL_ERROR "deep store: message '${err}'")
endif()

execute_process(COMMAND ${HOTOOL} save dump RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "hotool save dump without a file: exit ${rc}")
endif()
