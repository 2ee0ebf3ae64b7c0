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
# WORK_DIR/NAME.png is a screenshot of the last frame. The frames between the lines run undrawn
# (demo_quiet_waits) unless the caller sets DEMO_DRAW_ALL. The
# settings VAR=VALUE listed in DEMO_ENV (when the caller sets it) go into the run's environment too; the
# state folder (XDG_DATA_HOME) is WORK_DIR/NAME unless DEMO_STATE names another, and the game is the sample's
# folder unless DEMO_GAME names another. A caller may set DEMO_START_INPUT (after including this file) to
# other start-screen lines that keep its timing, such as the click alone when the name is already there.
# demo_shift_lines(OUT LINES...): OUT := the lines with DEMO_START_SHIFT added to each frame.
# demo_shot(LIST FRAME NAME): appends to LIST the line that writes frame FRAME to WORK_DIR/NAME.png, so that
# the checks along one path of play share one run.
# demo_click, demo_expect_pixels and demo_add_frames: lib/Pixels.cmake.
# demo_tooltip_points(TEXT PX PY BEHIND OUT): OUT := points of the plane of the pointer's tooltip TEXT with the
# pointer at (PX, PY), in the sample's tooltip pictures and font 1 (font_1.ktext, line height 21): the text at
# x = min(PX + 40, 1024 - w - 16) (w its width: pushed left to end 16 pixels before the screen's edge),
# y = min(PY + 20, 768 - 21 - 6), on a plane from y - 5 to y + 21 + 5: tooltip_left.png (10 x 32, 6A5030) less
# its 1-pixel border ends at x - 2, tooltip_back.png (2E2418) runs from x - 2 to x + w + 6, tooltip_right.png
# (6A5030) 8 pixels from there. The points: the left piece, the back above the text, the right piece, and the
# first pixel past it, which shows BEHIND.
# demo_drawn_points(OUT PICTURE CX CY "PX PY"...): OUT := the points "X Y:COLOUR" where a picture of the sample
# drawn at its own size centred on (CX, CY) shows its pixels (PX, PY) (CX - width / 2 + PX, CY - height / 2 +
# PY), each with the colour the picture has there; every such pixel must be opaque (a see-through one shows
# what lies behind, which the picture cannot tell).
include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)

set(DEMO_START_SHIFT 6)
set(DEMO_SPLASH_FRAMES 128)
set(DEMO_START_INPUT "130 text Wren" "131 move 512 460" "131 down left" "133 up left" "134 move 0 0")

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
  if(NOT DEMO_DRAW_ALL)
    demo_quiet_waits(input ${frames} ${input})
  endif()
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

# demo_quiet_waits(LINES_OUT FRAMES LINES...): LINES (in frame order) with the frames between two frames
# with lines (the first, 0, and FRAMES, the last, count too) left undrawn once the first is 2 frames behind,
# up to 3 frames before the second ("draw off", "draw on"): they run their ticks as before, and the frames a
# line or a shot sees, and the two before each, are drawn whole.
function(demo_quiet_waits lines_out frames)
  set(result "")
  set(last 0)
  foreach(line ${ARGN} "${frames} end")
    string(REGEX MATCH "^([0-9]+) (.*)$" match "${line}")
    set(frame ${CMAKE_MATCH_1})
    math(EXPR off "${last} + 2")
    math(EXPR on "${frame} - 3")
    if(on GREATER off)
      list(APPEND result "${off} draw off" "${on} draw on")
    endif()
    if(NOT CMAKE_MATCH_2 STREQUAL "end")
      list(APPEND result "${line}")
    endif()
    set(last ${frame})
  endforeach()
  set(${lines_out} ${result} PARENT_SCOPE)
endfunction()

function(demo_shot list frame name)
  file(REMOVE ${WORK_DIR}/${name}.png)
  set(${list} ${${list}} "${frame} shot ${WORK_DIR}/${name}.png" PARENT_SCOPE)
endfunction()

function(demo_drawn_points out picture cx cy)
  execute_process(COMMAND ${HOTOOL} image info ${picture} OUTPUT_VARIABLE info RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT info MATCHES " w=([0-9]+) h=([0-9]+) ")
    message(FATAL_ERROR "hotool image info ${picture}: exit ${rc}, '${info}'")
  endif()
  math(EXPR left "${cx} - ${CMAKE_MATCH_1} / 2")
  math(EXPR top "${cy} - ${CMAKE_MATCH_2} / 2")
  set(points "")
  foreach(point ${ARGN})
    separate_arguments(xy UNIX_COMMAND "${point}")
    list(GET xy 0 px)
    list(GET xy 1 py)
    pixel(${picture} ${px} ${py} colour)
    if(NOT colour MATCHES "^0xFF")
      message(FATAL_ERROR "${picture} pixel ${px} ${py}: '${colour}' is not opaque")
    endif()
    math(EXPR x "${left} + ${px}")
    math(EXPR y "${top} + ${py}")
    list(APPEND points "${x} ${y}:${colour}")
  endforeach()
  set(${out} ${points} PARENT_SCOPE)
endfunction()

function(demo_tooltip_points text px py behind out)
  execute_process(COMMAND ${HOTOOL} text measure ${SOURCE_DIR}/samples/demo/data/texts/font_1.ktext "${text}"
                  OUTPUT_VARIABLE measured RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT measured MATCHES "^width=([0-9]+)")
    message(FATAL_ERROR "hotool text measure '${text}': exit ${rc}, '${measured}'")
  endif()
  set(w ${CMAKE_MATCH_1})
  math(EXPR x "${px} + 40")
  math(EXPR limit "1024 - ${w} - 16")
  if(x GREATER limit)
    set(x ${limit})
  endif()
  math(EXPR y "${py} + 20")
  if(y GREATER 741)
    set(y 741)
  endif()
  math(EXPR left "${x} - 6")
  math(EXPR middle "${y} + 10")
  math(EXPR top "${y} - 3")
  math(EXPR back "${x} + 20")
  math(EXPR right "${x} + ${w} + 6 + 4")
  math(EXPR past "${x} + ${w} + 6 + 8 + 1")
  set(${out} "${left} ${middle}:0xFF6A5030" "${back} ${top}:0xFF2E2418" "${right} ${middle}:0xFF6A5030"
             "${past} ${middle}:${behind}" PARENT_SCOPE)
endfunction()
