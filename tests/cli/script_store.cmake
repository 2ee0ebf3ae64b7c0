# hotool script run with script-object stores: written under the state folder before the tool exits (the
# game's of game.xml in the current folder, else "hotool"), "dump" on standard output, read back by a
# second run.
set(data ${SOURCE_DIR}/tests/data/script)
set(xdg ${WORK_DIR}/xdg)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/plain ${WORK_DIR}/game)
file(WRITE ${WORK_DIR}/game/game.xml "<Game><GameName>Lantern</GameName><SafeGameName>Lantern</SafeGameName></Game>\n")

function(run_script folder script)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${xdg} ${HOTOOL} script run ${data}/${script}
                  WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "hotool script run ${script} in ${folder}: exit ${rc}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run_script(${WORK_DIR}/plain store_save.script)
# "is_saved" is still 0 when the dump runs: the stores are written in the background.
set(expected_dump "Dumping object: progress (properties: 6) Value: Object: progress
 - score : 5
 - name : Anna
 - list : Array (2)
 - -  [0]: 1
 - -  [2]: 3
 - inner : Object: inner
 - - x : 2.50
 - is_saved : 0
 - save_revision : 2
")
if(NOT out STREQUAL expected_dump)
  message(FATAL_ERROR "dump:\n${out}")
endif()
set(store ${xdg}/Varno/hotool/progress_store.xml)
if(NOT EXISTS ${store})
  message(FATAL_ERROR "no store at ${store}")
endif()
file(READ ${store} text)
string(REPLACE "\t" "  " text "${text}")
set(expected_store "<?xml version=\"1.0\"?>
<value>
  <score data=\"1|5\" />
  <name data=\"2|Anna\" />
  <list.0 data=\"1|1\" />
  <list.2 data=\"1|3\" />
  <inner type=\"store\">
    <x data=\"1|2.50\" />
  </inner>
  <save_revision data=\"1|2\" />
  <save_version data=\"1\" />
</value>
")
if(NOT text STREQUAL expected_store)
  message(FATAL_ERROR "store:\n${text}")
endif()

run_script(${WORK_DIR}/plain store_load.script)
if(NOT out STREQUAL "1 5 Anna 2 1 3 2.50\nempty\n")
  message(FATAL_ERROR "read back:\n${out}")
endif()

# With a game description in the current folder the store goes to that game's folder.
run_script(${WORK_DIR}/game store_save.script)
if(NOT EXISTS ${xdg}/Varno/Lantern/progress_store.xml)
  message(FATAL_ERROR "no store in the game's state folder")
endif()
