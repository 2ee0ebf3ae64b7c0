# hotool image info / px / convert on a small PNG with alpha.
set(dir ${WORK_DIR})
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
set(quad ${SOURCE_DIR}/tests/data/data/quad.png)

include(${SOURCE_DIR}/tests/cli/lib/Hotool.cmake)

hotool_run(0 "type=3 fmt=1 w=2 h=2 alpha=1 hq=1\n" "" image info ${quad})
hotool_run(0 "0x80FF0000\n" "" image px ${quad} 0 0)
hotool_run(0 "0xFF00FF00\n" "" image px ${quad} 1 0)
hotool_run(0 "0xFF0000FF\n" "" image px ${quad} 0 1)
hotool_run(0 "0x00000000\n" "" image px ${quad} 1 1)
hotool_run(1 "" "" image px ${quad} 2 0)

# Conversions keep the colours.
foreach(ext bmp tga png)
  hotool_run(0 "" "" image convert ${quad} ${dir}/quad.${ext})
  hotool_run(0 "0x80FF0000\n" "" image px ${dir}/quad.${ext} 0 0)
  hotool_run(0 "0xFF0000FF\n" "" image px ${dir}/quad.${ext} 0 1)
endforeach()
hotool_run(0 "type=0 fmt=1 w=2 h=2 alpha=1 hq=1\n" "" image info ${dir}/quad.bmp)
hotool_run(0 "type=2 fmt=1 w=2 h=2 alpha=1 hq=1\n" "" image info ${dir}/quad.tga)
hotool_run(0 "" "" image convert ${quad} ${dir}/quad.jpg)
hotool_run(0 "type=1 fmt=1 w=2 h=2 alpha=0 hq=1\n" "" image info ${dir}/quad.jpg)
hotool_run(1 "" "" image convert ${quad} ${dir}/quad.gif)

# PVR is written as PVRTC 4 bpp, power-of-two sides only. A solid 16x16 picture of 31639C: red 0x31, green
# 0x63 and blue 0x9C are levels of 5-bit fields (bits repeated: 6, 12, 19), so the colour comes back exactly.
hotool_run(0 "" "" splash ${dir}/solid.png 16x16 31639C 31639C)
hotool_run(0 "" "" image convert ${dir}/solid.png ${dir}/solid.pvr)
hotool_run(0 "type=6 fmt=1 w=16 h=16 alpha=1 hq=1\n" "" image info ${dir}/solid.pvr)
hotool_run(0 "0xFF31639C\n" "" image px ${dir}/solid.pvr 9 4)
hotool_run(0 "" "" image convert ${dir}/solid.pvr ${dir}/solid-back.png)
hotool_run(0 "0xFF31639C\n" "" image px ${dir}/solid-back.png 0 15)
file(SIZE ${dir}/solid.pvr pvrSize)
if(NOT pvrSize EQUAL 180)  # 52-byte header + 16 x 16 / 2
  message(FATAL_ERROR "solid.pvr holds ${pvrSize} bytes, expected 180")
endif()
hotool_run(0 "" "" splash ${dir}/wide.png 12x8 31639C 31639C)
hotool_run(1 "" "cannot encode" image convert ${dir}/wide.png ${dir}/wide.pvr)
hotool_run(1 "" "" image convert ${quad} ${dir}/quad.webp)

file(WRITE ${dir}/bogus.png "not a picture")
hotool_run(1 "" "" image info ${dir}/bogus.png)
hotool_run(1 "" "" image info ${dir}/absent.png)

# diff counts the pixels whose red, green or blue differ by more than the tolerance, outside the boxes given.
# quad.png: (0,0) 80FF0000, (1,0) FF00FF00, (0,1) FF0000FF, (1,1) 00000000; the JPEG copy differs a little.
hotool_run(0 "differing=0 pixels=4\n" "" image diff ${quad} ${dir}/quad.png 0)
hotool_run(0 "differing=0 pixels=3\n" "" image diff ${quad} ${dir}/quad.png 0 1 1 1 1)
hotool_run(1 "" "" image diff ${quad} ${dir}/bogus.png 3)
hotool_run(2 "" "" image diff ${quad} ${dir}/quad.png 3 0 0)
