# The sample game's credits: from the second room through the portal at its bottom right (960, 640) the
# credits roll up from credits.xml; once the last line has left the top, "The End" shows. Pixels come from
# the sample's pictures, positions and credits:
# - the backdrop credits/background.png is plain 141A2A; "The End" (the_end.png 128x64 at 512, 384) is
#   3A2A10 with a diamond F0C060 of radius 21;
# - the lines: titles (bold style) in the title template's colour FFE080, names in the text template's
#   B0D0FF, centred on x 512 and vertically on their y. The target stands at y 700 and "#e_vertical_offset"
#   is 48, so line i (the workbook rows 1 to 7: title, a row skipped by "ss:Index" 3, title, two names, a
#   row skipped by "ss:Index" 7, title) starts at 700 + 48 i; "#e_speed" 2 lifts every line 2 units a tick.
# - the roll starts when the credits scene is entered, 58 ticks after the click of frame 276 (the second
#   room's 0.5-s close, then the switch); frames are 16 ms, 1.6 ticks. At frame 376 (102 ticks) the first
#   title stands at 748 - 204 = 544, the skipped row at 592, "Story and Pictures" at 640; each band below
#   reaches 12 units (6 ticks) either way.
# - the last line (700 + 48 x 7 = 1036, a box of one font line, 21 high) has left the top (y + 10.5 < -10)
#   after 529 ticks, at frame 644: at 606 (470 ticks) it stands at 96, "The End" still hidden; at 666
#   "The End" shows and no line is left.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)

# Fails unless the band X0..X1, Y0..Y1 of the picture holds at least MIN (or, with MIN 0, no) pixels of
# the colour.
function(expect_text picture x0 y0 x1 y1 colour min)
  demo_count_colour(${picture} ${x0} ${y0} ${x1} ${y1} ${colour} found)
  if((min EQUAL 0 AND NOT found EQUAL 0) OR found LESS min)
    message(FATAL_ERROR "${picture}: ${found} pixels ${colour} in ${x0},${y0}..${x1},${y1} (expected "
                        "${min} or more, none for 0)")
  endif()
endfunction()

set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 100")
demo_click(walk 276 960 640)
list(APPEND walk "281 move 1000 20")

demo_play_input(rolling 376 ${walk})
set(shot ${WORK_DIR}/rolling.png)
expect_text(${shot} 300 532 724 556 FFE080 20)
expect_text(${shot} 300 580 724 604 FFE080 0)
expect_text(${shot} 300 580 724 604 B0D0FF 0)
expect_text(${shot} 300 628 724 652 FFE080 10)
demo_expect_pixels(${shot} "512 384:0xFF141A2A" "20 20:0xFF141A2A")

demo_play_input(last_line 606 ${walk})
set(shot ${WORK_DIR}/last_line.png)
expect_text(${shot} 300 84 724 108 FFE080 20)
demo_expect_pixels(${shot} "512 384:0xFF141A2A")

demo_play_input(ended 666 ${walk})
set(shot ${WORK_DIR}/ended.png)
demo_expect_pixels(${shot} "512 384:0xFFF0C060" "452 356:0xFF3A2A10" "20 20:0xFF141A2A")
expect_text(${shot} 300 0 724 767 FFE080 0)
expect_text(${shot} 300 0 724 767 B0D0FF 0)
