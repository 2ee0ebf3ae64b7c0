# The sample game from its folder: options file written with defaults and clamped values, the first splash
# image on screen, the start screen of a first start with its prompt, and a second instance that ends at once.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(demo ${SOURCE_DIR}/samples/demo)
set(env ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2)
set(state Varno/LanternOfVarnoHollow)
set(defaults "fullscreen=1\nhardware_cursor=0\nmusic=0.750\nsfx=0.750\nvoice=0.750\nfixed_aspect_ratio=0\nhd_graphics=1\n")

function(expect_file path expected)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} was not written")
  endif()
  file(READ ${path} text)
  if(NOT text STREQUAL expected)
    message(FATAL_ERROR "${path} holds '${text}', expected '${expected}'")
  endif()
endfunction()

# Plays the sample game from its folder with its state under WORK_DIR/<name>, 16 ms frames, and the given
# settings; the run must exit 0.
function(run_game name)
  execute_process(COMMAND ${env} XDG_DATA_HOME=${WORK_DIR}/${name} HO_FIXED_FRAME_MS=16 ${ARGN} ${HOGAME}
                  WORKING_DIRECTORY ${demo} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hogame (${name}): exit ${rc}\n${out}${err}")
  endif()
endfunction()

# A fresh run writes the defaults. Without a click the splash ends on frame 252 and the start screen (the
# content "main") opens at once; on its last frame, 400: the backdrop (data/start/start/background.png, 16202C
# with a diamond 22344A reaching 256 from 512, 384), the empty name field (field.png 360x56 at 512, 360,
# 0C121A), the prompt above it (the text "Type your name:" of start.scene's element "prompt", font 1, centred
# on 512, 310, in F0E8C8: the cores of its strokes have that exact colour) and the start button's word
# ("Start" centred on the button, 160x56 at 512, 460, in F0F8E8).
run_game(fresh HO_QUIT_AFTER_FRAMES=400 HO_SCREENSHOT=${WORK_DIR}/fresh.png)
expect_file(${WORK_DIR}/fresh/${state}/options.cfg "${defaults}")
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)
demo_expect_pixels(${WORK_DIR}/fresh.png "20 120:0xFF16202C" "512 250:0xFF22344A" "340 360:0xFF0C121A"
                   "680 360:0xFF0C121A")
demo_expect_colour_count(${WORK_DIR}/fresh.png 332 298 692 322 F0E8C8 10)
demo_expect_colour_count(${WORK_DIR}/fresh.png 432 446 592 474 F0F8E8 5)
if(EXISTS ${WORK_DIR}/fresh/${state}/options.cfg.tmp)
  message(FATAL_ERROR "the temporary options file was left behind")
endif()

# Values out of range are written back clamped; unknown lines are dropped.
file(MAKE_DIRECTORY ${WORK_DIR}/clamp/${state})
file(WRITE ${WORK_DIR}/clamp/${state}/options.cfg
     "fullscreen=7\r\nhardware_cursor=-3\r\nmusic=1.5\r\nsfx=0.5\r\nvoice=-0.2\r\nfixed_aspect_ratio=2\r\nhd_graphics=-1\r\nextra=9\r\n")
run_game(clamp HO_QUIT_AFTER_FRAMES=5)
expect_file(${WORK_DIR}/clamp/${state}/options.cfg
            "fullscreen=1\nhardware_cursor=0\nmusic=1.000\nsfx=0.500\nvoice=0.000\nfixed_aspect_ratio=1\nhd_graphics=0\n")

# Quitting 1.9 s into the first splash image (its hold) leaves that image on screen.
run_game(shot HO_QUIT_AFTER_FRAMES=120 HO_SCREENSHOT=${WORK_DIR}/shot.png)
execute_process(COMMAND ${HOTOOL} image info ${WORK_DIR}/shot.png OUTPUT_VARIABLE out)
if(NOT out MATCHES " w=1024 h=768 ")
  message(FATAL_ERROR "screenshot: '${out}'")
endif()
# splash/splash.png: background 1B2A4A, a centred diamond F2C14E.
foreach(point "512 384:0xFFF2C14E" "600 384:0xFFF2C14E" "0 0:0xFF1B2A4A" "1000 20:0xFF1B2A4A" "40 700:0xFF1B2A4A")
  string(REPLACE ":" ";" parts ${point})
  list(GET parts 0 xy)
  list(GET parts 1 colour)
  separate_arguments(xy)
  execute_process(COMMAND ${HOTOOL} image px ${WORK_DIR}/shot.png ${xy} OUTPUT_VARIABLE out)
  if(NOT out STREQUAL "${colour}\n")
    message(FATAL_ERROR "screenshot pixel ${xy}: '${out}', expected ${colour}")
  endif()
endforeach()

# A second instance ends at once while the first runs, without reading or writing the options file.
file(WRITE ${WORK_DIR}/second.sh "
set -u
cd '${demo}'
export XDG_DATA_HOME='${WORK_DIR}/second'
HO_QUIT_AFTER_FRAMES=300 HO_LOG_FILE='${WORK_DIR}/first.log' '${HOGAME}' &
first=$!
for i in $(seq 1 200); do
  grep -q 'game window successfully created' '${WORK_DIR}/first.log' 2>/dev/null && break
  sleep 0.1
done
start=$(date +%s%N)
HO_LOG_FILE='${WORK_DIR}/second.log' timeout 20 '${HOGAME}'
rc=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
kill -0 $first 2>/dev/null; running=$?
ls '${WORK_DIR}/second/${state}/options.cfg' >/dev/null 2>&1; written=$?
wait $first; firstRc=$?
echo \"second=$rc elapsed=$elapsed first_running=$running options_before=$written first=$firstRc\"
")
execute_process(COMMAND ${env} bash ${WORK_DIR}/second.sh RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "second=0 elapsed=([0-9]+) first_running=0 options_before=[1-9][0-9]* first=0")
  message(FATAL_ERROR "second instance: '${out}${err}'")
endif()
# Far below the 20 s the run is allowed: a second instance that opened its game would be stopped there.
if(CMAKE_MATCH_1 GREATER 15000)
  message(FATAL_ERROR "the second instance took ${CMAKE_MATCH_1} ms")
endif()
file(READ ${WORK_DIR}/second.log log)
if(log MATCHES "game window" OR NOT log MATCHES "Game: The Lantern of Varno Hollow is already running")
  message(FATAL_ERROR "second.log:\n${log}")
endif()
expect_file(${WORK_DIR}/second/${state}/options.cfg "${defaults}")
