# hotool scene run: a scene loaded with its script, entered and ticked; its element values and the script
# texts it generated. A damaged or missing scene file stops run and dump with the loader's message.
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/tests/data/scene_run/ DESTINATION ${WORK_DIR})

# 199 ticks after entering: the last tick applies the tracks at clock 198, so door.x = 100 + 200 * 198 / 200.
# knob sits at (10, -20) in door's frame, whose y points up. leaf's sway (2 s, 10 degrees) was stepped once
# by the initialisation and 199 times since: 200 steps end the first swing at -2 x 10.
set(expected "door.x=298
knob.abs_x=308
knob.abs_y=70
leaf.angle=-20
door.name=door
door.scene=c'hall
task coin_02 $coin_02 { include task_inventory }
task dialog_intro $dialog_intro { include task_dialog }
task chest $chest { \\n init { \\n set #@.ho_scene c'hall_chest \\n } \\n include task_ho \\n }
")
execute_process(COMMAND ${HOTOOL} scene run ${WORK_DIR} scenes/hall/hall --ticks 199
                        --print door.x,knob.abs_x,knob.abs_y,leaf.angle,door.name,door.scene --generated
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "hotool scene run: exit ${rc}, got:\n${out}\nerrors:\n${err}")
endif()

# Without ticks the values are those the initialisation's one update and track pass left (clock 1).
execute_process(COMMAND ${HOTOOL} scene run ${WORK_DIR} scenes/hall/hall --print door.x,knob.abs_x
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "door.x=101\nknob.abs_x=111\n")
  message(FATAL_ERROR "hotool scene run without ticks: exit ${rc}, got:\n${out}")
endif()

foreach(command run dump)
  execute_process(COMMAND ${HOTOOL} scene ${command} ${WORK_DIR} scenes/hall/broken
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "ERROR: damaged scene file scenes/hall/broken at byte 0\n" OR NOT out STREQUAL "")
    message(FATAL_ERROR "hotool scene ${command} of a damaged file: exit ${rc}, out '${out}', err '${err}'")
  endif()
  execute_process(COMMAND ${HOTOOL} scene ${command} ${WORK_DIR} scenes/hall/missing ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "ERROR: no scene file scenes/hall/missing\n")
    message(FATAL_ERROR "hotool scene ${command} of a missing file: exit ${rc}, err '${err}'")
  endif()
endforeach()

execute_process(COMMAND ${HOTOOL} scene run ${WORK_DIR} scenes/hall/hall --print nobody.x OUTPUT_QUIET ERROR_QUIET
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "hotool scene run --print of an unknown element: exit ${rc}")
endif()

# A scene of a class of its own plays as that class: the sample's strategy guide, entered, shows its contents
# with the title its guide file gives (the scene file gives the element no text).
execute_process(COMMAND ${HOTOOL} scene run ${SOURCE_DIR}/samples/demo data/main/scenes/strategy_guide/strategy_guide
                        --print sg_toc_title.text
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "sg_toc_title.text=Contents\n")
  message(FATAL_ERROR "hotool scene run of the strategy guide: exit ${rc}, got:\n${out}\nerrors:\n${err}")
endif()
