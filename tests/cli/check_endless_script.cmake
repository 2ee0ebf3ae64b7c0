# "hotool check" gives every init block a budget of steps (loop turns and calls): an init block that never
# ends is reported as "FILE:LINE: the script does not finish" at its loop, with exit status 1, and the check
# itself ends. Each case breaks its own copy of the sample game. In room.script "hide $note" is line 12 and in
# start.script "set $starting 0" line 9: the loop put after it opens on the next line.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(sample ${SOURCE_DIR}/samples/demo)

# endless(NAME FILE AFTER LOOP LINE): LOOP goes into the copy's FILE after the line AFTER.
function(endless name file after loop line)
  set(game ${WORK_DIR}/${name})
  file(COPY ${sample}/ DESTINATION ${game})
  file(READ ${game}/${file} text)
  string(FIND "${text}" "${after}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} does not hold '${after}'")
  endif()
  string(REPLACE "${after}" "${after}${loop}" text "${text}")
  file(WRITE ${game}/${file} "${text}")
  execute_process(COMMAND ${HOTOOL} check ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 60)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "hotool check (${name}): exit ${rc}, expected 1\n${out}${err}")
  endif()
  string(FIND "${out}" "${file}:${line}: the script does not finish\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "hotool check (${name}) does not report ${file}:${line}:\n${out}${err}")
  endif()
endfunction()

endless(while_in_room data/main/scenes/room/room.script "  hide $note\n" "  while 1 = 1 {\n    add #spin 1\n  }\n" 13)
endless(for_in_start data/start/start/start.script "  set $starting 0\n" "  for #i 1 1000000000 {\n  }\n" 10)
