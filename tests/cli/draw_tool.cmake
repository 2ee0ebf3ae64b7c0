# hotool draw: runs a drawing script, writes the back buffer as PNG; a bad line stops with status 1 naming it.
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{SDL_VIDEODRIVER} offscreen)

file(WRITE ${WORK_DIR}/good.draw "# a picture, a render target drawn back, window state
load pic ${SOURCE_DIR}/tests/data/gfx/checker.png
target rt 32 32
pic setSmoothing 0
pic drawBlended 0 0 8 8 4 4 0 0
rt startRenderToTarget
pic drawOpaqueTransformedAt 0 0 8 8 12 12 45 2 0 0 0 0   # rotated and zoomed
rt endRenderToTarget
rt drawBlended 0 0 32 32 40 4 0 0
pic drawMasked 0 0 8 8 pic 0 0 8 8 4 40 20 56 1 0
window setClipRegion 1 0 0 30 30
pic fillRectangle 0 0 100 100 0 1 0 0.5
window setClipRegion 0 0 0 0 0
pic drawPolygon 0 0 8 0 8 8 20 20 28 20 28 28 3
frame
pic drawBlended 0 0 8 8 70 30 1 1
")
execute_process(COMMAND ${HOTOOL} draw ${WORK_DIR}/good.draw --size 96x64 --shot ${WORK_DIR}/good.png
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "good script failed (${status}): ${err}")
endif()
file(READ ${WORK_DIR}/good.png header LIMIT 24 HEX)
# IHDR width and height follow the signature and the chunk header.
string(SUBSTRING "${header}" 32 16 size)
if(NOT size STREQUAL "0000006000000040")
  message(FATAL_ERROR "good.png has the wrong size: ${size}")
endif()

# Pixels of the last picture, drawn after the frame at 70,30 flipped both ways: the shot at (70 + i, 30 + j)
# is the picture's pixel (7 - i, 7 - j). Opaque pixels come out as they are; the checker's half-transparent
# ones (alpha 0x80) over the black background keep half of their 0xFF channel.
include(${SOURCE_DIR}/tests/cli/lib/Pixels.cmake)
foreach(ij "0 0" "3 3" "4 4" "7 7" "4 0" "0 7")
  string(REPLACE " " ";" ij "${ij}")
  list(GET ij 0 i)
  list(GET ij 1 j)
  math(EXPR sx "70 + ${i}")
  math(EXPR sy "30 + ${j}")
  math(EXPR px "7 - ${i}")
  math(EXPR py "7 - ${j}")
  pixel(${SOURCE_DIR}/tests/data/gfx/checker.png ${px} ${py} source)
  pixel(${WORK_DIR}/good.png ${sx} ${sy} shot)
  if(source MATCHES "^0xFF")
    set(expected ${source})
  elseif(source STREQUAL "0x800000FF")
    set(expected "0xFF000080")
  else()
    message(FATAL_ERROR "checker.png ${px},${py} is ${source}: not a colour of the checker")
  endif()
  if(NOT shot STREQUAL expected)
    message(FATAL_ERROR "good.png ${sx},${sy} is ${shot}, expected ${expected} (picture pixel ${px},${py})")
  endif()
endforeach()

function(expect_failure name text line)
  file(WRITE ${WORK_DIR}/${name}.draw "${text}")
  execute_process(COMMAND ${HOTOOL} draw ${WORK_DIR}/${name}.draw --size 64x64
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${name}: status ${status}, expected 1 (${err})")
  endif()
  if(NOT err MATCHES "${name}.draw:${line}:")
    message(FATAL_ERROR "${name}: message does not name line ${line}: ${err}")
  endif()
endfunction()

expect_failure(unknown_op "target t 8 8\n# comment\nt drawSomething 1 2\n" 3)
expect_failure(bad_number "target t 8 8\nt drawBlended 0 0 8 eight 1 1 0 0\n" 2)
expect_failure(bad_flag "target t 8 8\nt drawBlended 0 0 8 8 1 1 2 0\n" 2)
expect_failure(arg_count "target t 8 8\nt setDrawColour 1 1 1\n" 2)
expect_failure(unknown_graphic "target t 8 8\nt drawMasked 0 0 8 8 nomask 0 0 8 8 0 0 8 8 0 0\n" 2)
expect_failure(missing_file "load p ${WORK_DIR}/none.png\n" 1)
expect_failure(unknown_name "ghost drawBlended 0 0 8 8 1 1 0 0\n" 1)
expect_failure(window_op "window explode\n" 1)

# The same script on the OpenGL renderer (HO_RENDERER=gl) draws the same picture: at most 0.5 % of the pixels
# differ by more than 3 in a channel (the polygon sits half a pixel further right on the device, whose
# polygons take +0.5 where its other draws take -0.5).
execute_process(COMMAND ${CMAKE_COMMAND} -E env HO_RENDERER=gl
                        ${HOTOOL} draw ${WORK_DIR}/good.draw --size 96x64 --shot ${WORK_DIR}/good_gl.png
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "good script on OpenGL failed (${status}): ${err}")
endif()
execute_process(COMMAND ${HOTOOL} image diff ${WORK_DIR}/good.png ${WORK_DIR}/good_gl.png 3 OUTPUT_VARIABLE out)
if(NOT out MATCHES "^differing=([0-9]+) pixels=6144")
  message(FATAL_ERROR "diff: ${out}")
endif()
if(CMAKE_MATCH_1 GREATER 30)
  message(FATAL_ERROR "the OpenGL picture differs at ${CMAKE_MATCH_1} of 6144 pixels")
endif()
