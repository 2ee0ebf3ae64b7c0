# Every hotool command answers --help with its usage on standard output and exit 0, and a missing input
# (a file or a data folder that is not there) with a message on standard error and exit 1.
set(commands atlas bench cfg check draw font image intern loc pak parse particles save scene script sound spine
             splash text video window)
foreach(command ${commands})
  execute_process(COMMAND ${HOTOOL} ${command} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: hotool ${command}")
    message(FATAL_ERROR "hotool ${command} --help: exit ${rc}\n${out}${err}")
  endif()
endforeach()
# After the subcommand too.
execute_process(COMMAND ${HOTOOL} scene run --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "scene run DATA_DIR SCENE")
  message(FATAL_ERROR "hotool scene run --help: exit ${rc}\n${out}")
endif()

set(missing ${WORK_DIR}/not-there)
foreach(call "atlas;${missing};x" "cfg;${missing}" "check;${missing}" "draw;${missing};--size;8x8"
             "font;bake;${missing};12;${WORK_DIR}/font" "image;info;${missing}" "loc;${missing};key"
             "pak;ls;${missing}" "particles;run;${missing};--ticks;1" "save;dump;${missing}"
             "scene;compile;${missing};${WORK_DIR}/out" "scene;dump;${missing};x" "scene;run;${missing};x"
             "scene;render;${missing};x;${WORK_DIR}/out.png" "scene;hit;${missing};x;1;1"
             "script;compile;${missing}" "script;run;${missing}" "sound;play;${missing}"
             "spine;run;${missing};x;--animate;a;--ticks;1" "text;measure;${missing};abc" "video;info;${missing}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ${HOTOOL} ${call}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE ";" " " shown "${call}")
  if(NOT rc EQUAL 1 OR err STREQUAL "")
    message(FATAL_ERROR "hotool ${shown}: exit ${rc} (expected 1 with a message)\n${out}${err}")
  endif()
endforeach()

# script compile checks a task-body file as the task the engine makes includes it: the sample's
# task_inventory.script compiles there, and the same body read as a scene script does not ("on_click" is an
# element event, allowed only in a task's body).
set(scripts ${SOURCE_DIR}/samples/demo/data/scripts)
execute_process(COMMAND ${HOTOOL} script compile ${scripts}/task_inventory.script RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "hotool script compile task_inventory.script: exit ${rc}\n${out}")
endif()
file(COPY ${scripts}/task_inventory.script DESTINATION ${WORK_DIR})
file(RENAME ${WORK_DIR}/task_inventory.script ${WORK_DIR}/body.script)
execute_process(COMMAND ${HOTOOL} script compile ${WORK_DIR}/body.script RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "on_click")
  message(FATAL_ERROR "hotool script compile body.script: exit ${rc}\n${out}")
endif()
# A task body with a mistake is named with its file and line.
file(WRITE ${WORK_DIR}/task_broken.script "init {\n  enable\n}\non_click 4 {\n  frobnicate\n}\n")
execute_process(COMMAND ${HOTOOL} script compile ${WORK_DIR}/task_broken.script RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "task_broken.script, line 5: Unknown command - frobnicate")
  message(FATAL_ERROR "hotool script compile task_broken.script: exit ${rc}\n${out}")
endif()

# scene run, render and hit exit 1 when the scene's script does not compile (the scene still plays).
file(MAKE_DIRECTORY ${WORK_DIR}/game/room)
file(WRITE ${WORK_DIR}/game/room/room.scene "O lamp\nW 8\nH 8\n")
file(WRITE ${WORK_DIR}/game/room/room.script "init {\n  frobnicate\n}\n")
foreach(call "run;${WORK_DIR}/game;room/room" "render;${WORK_DIR}/game;room/room;${WORK_DIR}/room.png"
             "hit;${WORK_DIR}/game;room/room;1;1")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ${HOTOOL} scene ${call}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "room/room.script does not compile")
    message(FATAL_ERROR "hotool scene ${call}: exit ${rc}\n${out}${err}")
  endif()
endforeach()
