# hotool video info / frame on clips made by make_clip: the picture and frame counts, frames decoded into PNG
# files (colours within the few steps 4:2:0 video keeps), packed alpha, a frame past the end and files that
# are not clips, and a clip without the movie libraries.
set(dir ${WORK_DIR})
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})

function(make_clip out)
  execute_process(COMMAND ${MAKE_CLIP} ${dir}/${out} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_clip ${out}: ${err}")
  endif()
endfunction()

include(${SOURCE_DIR}/tests/cli/lib/Hotool.cmake)

# expect_pixel(PNG X Y A R G B): the pixel's channels within 4 of the expected ones.
function(expect_pixel png x y a r g b)
  execute_process(COMMAND ${HOTOOL} image px ${png} ${x} ${y} RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^0x([0-9A-F][0-9A-F])([0-9A-F][0-9A-F])([0-9A-F][0-9A-F])([0-9A-F][0-9A-F])")
    message(FATAL_ERROR "image px ${png} ${x} ${y}: [${out}]")
  endif()
  set(actual ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  set(expected ${a} ${r} ${g} ${b})
  foreach(i 0 1 2 3)
    list(GET actual ${i} hex)
    list(GET expected ${i} want)
    math(EXPR value "0x${hex}")
    math(EXPR diff "${value} - ${want}")
    if(diff GREATER 4 OR diff LESS -4)
      message(FATAL_ERROR "${png} (${x},${y}) is ${out}, expected channels ${a} ${r} ${g} ${b}")
    endif()
  endforeach()
endfunction()

# Three frames: (200,40,60), (30,180,60), (40,60,200).
foreach(kind ogv mp4)
  make_clip(flat.${kind} 64 48 25 C8283C 1EB43C 283CC8)
  hotool_run(0 "width=64 height=48 alpha=0 frames=3 fps=25\n" "" video info ${dir}/flat.${kind})
  hotool_run(0 "" "" video frame ${dir}/flat.${kind} 0 ${dir}/f0_${kind}.png)
  hotool_run(0 "" "" video frame ${dir}/flat.${kind} 2 ${dir}/f2_${kind}.png)
  hotool_run(0 "type=3 fmt=1 w=64 h=48 alpha=0 hq=1\n" "" image info ${dir}/f2_${kind}.png)
  expect_pixel(${dir}/f0_${kind}.png 0 0 255 200 40 60)
  expect_pixel(${dir}/f0_${kind}.png 63 47 255 200 40 60)
  expect_pixel(${dir}/f2_${kind}.png 31 20 255 40 60 200)
  hotool_run(1 "" "has no frame 3 (3 frames)" video frame ${dir}/flat.${kind} 3 ${dir}/none.png)
endforeach()

# Packed alpha: the left half is the picture, the right half's grey its alpha.
make_clip(glow_a.mp4 64 48 30 C82828:80 1EC85A:FF)
hotool_run(0 "width=32 height=48 alpha=1 frames=2 fps=30\n" "" video info ${dir}/glow_a.mp4)
hotool_run(0 "" "" video frame ${dir}/glow_a.mp4 0 ${dir}/a0.png)
hotool_run(0 "type=3 fmt=1 w=32 h=48 alpha=1 hq=1\n" "" image info ${dir}/a0.png)
expect_pixel(${dir}/a0.png 5 5 128 200 40 40)
hotool_run(0 "" "" video frame ${dir}/glow_a.mp4 1 ${dir}/a1.png)
expect_pixel(${dir}/a1.png 31 47 255 30 200 90)

# Files that are not clips.
file(WRITE ${dir}/bogus.ogv "this is no video at all")
hotool_run(1 "" "is not a video file" video info ${dir}/bogus.ogv)
hotool_run(1 "" "is not a video file" video frame ${dir}/bogus.ogv 0 ${dir}/none.png)
hotool_run(1 "" "cannot be opened" video info ${dir}/absent.mp4)
hotool_run(2 "" "usage" video frame ${dir}/flat.ogv x ${dir}/none.png)
hotool_run(2 "" "usage" video info)

# Without the movie libraries (the loader pointed at a folder that lacks them) a clip fails with its name.
set(ENV{HO_VIDEO_LIBRARY_DIR} ${dir}/no-libraries)
hotool_run(1 "" "Video: '${dir}/flat.ogv' cannot be played: the movie libraries cannot be loaded (${dir}/no-libraries/libavutil.so."
           video info ${dir}/flat.ogv)
unset(ENV{HO_VIDEO_LIBRARY_DIR})
