# Plays the sample game headless, 16 ms frames, clicking through the splash as a player does.
#
# The splash shows the pictures of its list that load; the sample has only the first, splash/splash.png. It
# fades in over 1000 ms, is held until 3000 ms and fades out by 4000 ms; a click from 1000 ms on cuts the hold
# short. A press stays latched until the game's first logic tick, so one click on frame 10 cuts the hold. A
# frame advances the timer by the average of the last eight frame times (1000/60 before there is one), so the
# first nine frames add 117.85 ms and every later one 16: the timer passes 1000 ms on frame 65 (117.85 + 56 x
# 16 = 1013.85), jumps to 3000 and reaches 4000 63 frames later. So the splash ends, the application is
# created and the content "main" starts on frame 128; without the click it would be frame 252. The latched
# click reaches the game's first tick at the pointer's place, (0, 0) on the wall, where nothing answers it.
# A run skips all that (HO_SKIP_SPLASH: the application is created on the first frame, 128 frames earlier,
# and its creation resets the frame timing as it does after the splash, so every later frame runs the same
# ticks and draws the same picture) unless the caller sets DEMO_SPLASH; its frames stay counted on the
# timeline of the clicked splash, and demo_play_input takes DEMO_SPLASH_FRAMES off each when skipping.
#
# The content "main" is the start screen: a name field and a start button (160x56 at 512, 460). Its scene
# opens and closes in one tick each. The player's name is typed on frame 130 and the button clicked on frame
# 131 (released on 133); the pointer then goes back to (0, 0), where it was. The rooms (the content "hollow") are built on a
# thread; under HO_FIXED_FRAME_MS the game waits for them on the next frame, so they arrive on the same frame
# on every machine: the start screen closes, the rooms are swapped in and open their first room
# DEMO_START_SHIFT frames after frame 128, in the same state, tick for tick, as when the rooms were the
# content "main" and started on frame 128. demo_play_input adds that input and shifts every frame of the
# caller's lines and the quit frame by DEMO_START_SHIFT: a frame N in a test's lines and comments is frame N
# of that timeline, N + DEMO_START_SHIFT of the run. (The rooms are swapped in on frame 134, a frame of one
# tick as frame 128 was, and their first tick resets the frame timing as it did then, so every later frame
# runs the same ticks.)
#
# demo_play_input(NAME FRAMES LINES...): plays until FRAMES with the start screen's input (and the splash
# click with DEMO_SPLASH) and the input lines ("FRAME move X Y", "FRAME down left", "FRAME up left", the
# shots of demo_shot); the run must exit 0, its log (WORK_DIR/NAME.log) hold no load error and no error the
# engine reports ("Error: ...", "Error in script ...", "Error loading ..."), every shot be written, and
# WORK_DIR/NAME.png is a screenshot of the last frame. The
# settings VAR=VALUE listed in DEMO_ENV (when the caller sets it) go into the run's environment too; the
# state folder (XDG_DATA_HOME) is WORK_DIR/NAME unless DEMO_STATE names another, and the game is the sample's
# folder unless DEMO_GAME names another. A caller may set DEMO_START_INPUT (after including this file) to
# other start-screen lines that keep its timing, such as the click alone when the name is already there.
# demo_shift_lines(OUT LINES...): OUT := the lines with DEMO_START_SHIFT added to each frame.
# demo_shot(LIST FRAME NAME): appends to LIST the line that writes frame FRAME to WORK_DIR/NAME.png, so that
# the checks along one path of play share one run.
# demo_click(LIST FRAME X Y): appends to LIST the lines of a click at (X, Y) on FRAME, released 2 frames later.
# demo_expect_pixels(PICTURE "X Y:0xAARRGGBB"...): each point of the picture has that colour.
include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)

set(DEMO_START_SHIFT 6)
set(DEMO_SPLASH_FRAMES 128)
set(DEMO_START_INPUT "130 text Wren" "131 move 512 460" "131 down left" "133 up left" "134 move 0 0")

# demo_add_frames(OUT DELTA LINES...): OUT := the lines with DELTA added to each frame (none may fall below 0).
function(demo_add_frames out delta)
  set(shifted "")
  foreach(line ${ARGN})
    if(line MATCHES "^([0-9]+) (.*)$")
      math(EXPR frame "${CMAKE_MATCH_1} + ${delta}")
      if(frame LESS 0)
        message(FATAL_ERROR "input line '${line}' falls before the first frame")
      endif()
      list(APPEND shifted "${frame} ${CMAKE_MATCH_2}")
    else()
      list(APPEND shifted "${line}")
    endif()
  endforeach()
  set(${out} ${shifted} PARENT_SCOPE)
endfunction()

function(demo_shift_lines out)
  demo_add_frames(shifted ${DEMO_START_SHIFT} ${ARGN})
  set(${out} ${shifted} PARENT_SCOPE)
endfunction()

function(demo_play_input name frames)
  demo_shift_lines(lines ${ARGN})
  math(EXPR frames "${frames} + ${DEMO_START_SHIFT}")
  set(state ${WORK_DIR}/${name})
  if(DEFINED DEMO_STATE)
    set(state ${DEMO_STATE})
  endif()
  set(game ${SOURCE_DIR}/samples/demo)
  if(DEFINED DEMO_GAME)
    set(game ${DEMO_GAME})
  endif()
  if(DEMO_SPLASH)
    set(input "10 down left" "12 up left" ${DEMO_START_INPUT} ${lines})
    set(skip "")
  else()
    demo_add_frames(input -${DEMO_SPLASH_FRAMES} ${DEMO_START_INPUT} ${lines})
    math(EXPR frames "${frames} - ${DEMO_SPLASH_FRAMES}")
    set(skip HO_SKIP_SPLASH=1)
  endif()
  # In frame order (a shot is listed where its path of play needs it), lines of one frame as listed.
  set(keyed "")
  set(index 0)
  foreach(line ${input})
    string(REGEX MATCH "^[0-9]+" frame "${line}")
    math(EXPR key "${frame} * 100000 + ${index}" OUTPUT_FORMAT DECIMAL)
    string(LENGTH "${key}" digits)
    math(EXPR digits "16 - ${digits}")
    string(REPEAT "0" ${digits} pad)
    list(APPEND keyed "${pad}${key}|${line}")
    math(EXPR index "${index} + 1")
  endforeach()
  list(SORT keyed)
  list(TRANSFORM keyed REPLACE "^[0-9]+\\|" "")
  set(input ${keyed})
  string(REPLACE ";" "\n" text "${input}")
  file(WRITE ${WORK_DIR}/${name}.txt "${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                          XDG_DATA_HOME=${state} HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${frames} ${skip}
                          ${DEMO_ENV}
                          HO_LOG_FILE=${WORK_DIR}/${name}.log HO_SCREENSHOT=${WORK_DIR}/${name}.png
                          HO_INPUT_SCRIPT=${WORK_DIR}/${name}.txt ${HOGAME}
                  WORKING_DIRECTORY ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hogame (${name}): exit ${rc}\n${out}${err}")
  endif()
  file(READ ${WORK_DIR}/${name}.log log)
  if(log MATCHES "Loading error|ERROR|Error[: ]|No content|Host: (no presented frame|could not write)")
    message(FATAL_ERROR "${name}.log:\n${log}")
  endif()
  foreach(line ${input})
    if(line MATCHES "^[0-9]+ shot (.*)$")
      if(NOT EXISTS "${CMAKE_MATCH_1}")
        message(FATAL_ERROR "hogame (${name}): no picture ${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
endfunction()

function(demo_shot list frame name)
  file(REMOVE ${WORK_DIR}/${name}.png)
  set(${list} ${${list}} "${frame} shot ${WORK_DIR}/${name}.png" PARENT_SCOPE)
endfunction()

function(demo_click list frame x y)
  math(EXPR up "${frame} + 2")
  set(${list} ${${list}} "${frame} move ${x} ${y}" "${frame} down left" "${up} up left" PARENT_SCOPE)
endfunction()

function(demo_expect_pixels picture)
  foreach(point ${ARGN})
    string(REPLACE ":" ";" parts ${point})
    list(GET parts 0 xy)
    list(GET parts 1 colour)
    separate_arguments(xy)
    pixel(${picture} ${xy} value)
    if(NOT value STREQUAL colour)
      message(FATAL_ERROR "${picture} pixel ${xy}: '${value}', expected ${colour}")
    endif()
  endforeach()
endfunction()
