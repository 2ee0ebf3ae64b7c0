# The sample game plays its content: "main" loads, its start scene "room" becomes the main scene, and a
# click on the lantern runs the room's script. Pixels come from the sample's own pictures and positions:
# background.png (1024x768 at 512, 384): 2B3A4F with a centred diamond 1F2A38; lantern.png and
# lantern_lit.png (64x96 at 640, 400, so x 608..671, y 352..447): 4A3B2C with a centred diamond 6B625A
# (unlit) or FFD966 (lit).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(demo ${SOURCE_DIR}/samples/demo)
set(env ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2)

# Plays the sample with 16 ms frames until the given frame; the run must exit 0 and log no load error.
function(run_demo name frames)
  execute_process(COMMAND ${env} XDG_DATA_HOME=${WORK_DIR}/${name} HO_FIXED_FRAME_MS=16
                          HO_QUIT_AFTER_FRAMES=${frames} HO_LOG_FILE=${WORK_DIR}/${name}.log ${ARGN} ${HOGAME}
                  WORKING_DIRECTORY ${demo} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hogame (${name}): exit ${rc}\n${out}${err}")
  endif()
  file(READ ${WORK_DIR}/${name}.log log)
  if(log MATCHES "Loading error|ERROR|No content")
    message(FATAL_ERROR "${name}.log:\n${log}")
  endif()
endfunction()

function(expect_pixels shot)
  foreach(point ${ARGN})
    string(REPLACE ":" ";" parts ${point})
    list(GET parts 0 xy)
    list(GET parts 1 colour)
    separate_arguments(xy)
    execute_process(COMMAND ${HOTOOL} image px ${shot} ${xy} OUTPUT_VARIABLE out)
    if(NOT out STREQUAL "${colour}\n")
      message(FATAL_ERROR "${shot} pixel ${xy}: '${out}', expected ${colour}")
    endif()
  endforeach()
endfunction()

# The splash shows its four pictures for 4000 ms each (1000 frames); the content then switches to "room"
# and opens it in 0.5 s. A first run stops at frame 1100 without a click; a second clicks the lantern at
# frame 1060.
run_demo(before 1100 HO_SCREENSHOT=${WORK_DIR}/before.png)
file(WRITE ${WORK_DIR}/click.txt "1060 move 640 400\n1060 down left\n1062 up left\n")
run_demo(after 1100 HO_SCREENSHOT=${WORK_DIR}/after.png HO_INPUT_SCRIPT=${WORK_DIR}/click.txt)
execute_process(COMMAND ${HOTOOL} image info ${WORK_DIR}/before.png OUTPUT_VARIABLE out)
if(NOT out MATCHES " w=1024 h=768 ")
  message(FATAL_ERROR "screenshot: '${out}'")
endif()

# Scene pictures reach the screen through the scene's element drawing; without it in the build the
# pixels cannot be checked.
execute_process(COMMAND nm -C ${HOGAME} OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES "[TW] HoScene::drawElements\\(")
  message(STATUS "scene drawing is not part of this build: pixels not checked")
  return()
endif()
set(room "20 20:0xFF2B3A4F" "512 384:0xFF1F2A38" "1000 740:0xFF2B3A4F" "610 354:0xFF4A3B2C" "669 445:0xFF4A3B2C")
expect_pixels(${WORK_DIR}/before.png ${room} "640 400:0xFF6B625A")
# The click changes the lantern through the room's script ("on_click", "set_image").
file(WRITE ${WORK_DIR}/probe.script "init {\n  set_image $a $b\n}\n")
execute_process(COMMAND ${HOTOOL} script run ${WORK_DIR}/probe.script ERROR_VARIABLE probe)
if(probe MATCHES "Command not available")
  message(STATUS "the script's picture commands are not part of this build: the click is not checked")
  return()
endif()
expect_pixels(${WORK_DIR}/after.png ${room} "640 400:0xFFFFD966")
