# hotool scene dump of the fixture's text form, then of the compiled form that hotool scene compile makes.
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/tests/data/scene/ DESTINATION ${WORK_DIR})

set(expected "element door parent=- image=scenes/room/door.png x=10 y=400 z=0 sx=0 sy=0 angle=350 alpha=0.5
element knob_07 parent=door image=pics/knob.png x=1024 y=768 z=7 sx=0 sy=0 angle=0 alpha=1
element lamp parent=- image=- x=5 y=768 z=0 sx=0 sy=0 angle=0 alpha=1
element tpl_user parent=- image=- x=1024 y=768 z=0 sx=0 sy=0 angle=0 alpha=1
element from_template parent=- image=- x=1024 y=768 z=0 sx=0 sy=0 angle=0 alpha=1
group grp members=door,knob_07
group solo members=door
track door x keys=3
track door angle keys=2
track knob_07 r keys=2
")

function(dump label)
  execute_process(COMMAND ${HOTOOL} scene dump ${WORK_DIR} scenes/room/room OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "hotool scene dump (${label}): exit ${rc}, got:\n${out}")
  endif()
endfunction()

dump(text)
foreach(scene room/room common/shared)
  execute_process(COMMAND ${HOTOOL} scene compile ${WORK_DIR}/scenes/${scene}.scene ${WORK_DIR}/scenes/${scene}.sceneb
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hotool scene compile ${scene}: exit ${rc}")
  endif()
endforeach()
# The compiled form is read first: break the text form to be sure it is not the one read.
file(WRITE ${WORK_DIR}/scenes/room/room.scene "O wrong\n")
file(WRITE ${WORK_DIR}/scenes/common/shared.scene "O wrong\n")
dump(compiled)

file(READ ${WORK_DIR}/scenes/room/room.sceneb head LIMIT 16 HEX)
if(NOT head STREQUAL "4f000000000000000e646f6f723a6672")
  message(FATAL_ERROR "compiled record head: ${head}")
endif()

execute_process(COMMAND ${HOTOOL} scene dump ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "hotool scene dump without a scene: expected a usage failure")
endif()
