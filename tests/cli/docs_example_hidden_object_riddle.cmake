# docs/examples/hidden-object-riddle (docs/hidden-object.md): "hotool check" passes it, and it plays to its end.
# Its study has "#ho_is_riddle" 1 and "#reward" ho_ring: the list of words holds the key and the cup only;
# once both are found, the ring becomes the only entry and its text is shown as a riddle in the box above
# the list, in the riddle's font; finding the ring then finishes the scene, and "ho_finished" shows the
# "done" sign. A finished riddle stays shown.
#
# Pixels from the example's pictures, font and positions: the wall (1024x768 at 512, 384) 3B2F45 with a
# diamond 2A2133 reaching 256 from its centre; the key (56x40 at 200, 200: |200 - 512| + |200 - 384| = 496),
# the cup (48x48 at 760, 160: 472) and the ring (32x32 at 640, 520: 264) show the wall once found; the
# "done" sign (240x80 at 512, 330) 2F5D3A with a diamond B8E986 reaching 26 from its centre. The list panel
# (640x96 at 512, 711) is one colour, 1C2430.
#
# The words: two entries fill one row of two columns of 168 around 512, 711, so the key's word is centred on
# 428, 711 and its strike line, once found, crosses that point (C03030). In the riddle stage the list holds
# the ring alone: the words and their strike lines are gone, and 428, 711 shows the panel.
#
# The riddle: the text of ho_ring, one line in font 2 (hud.ho_riddle.inventory_font), centred in the box from
# 512 - 300 to 512 + 300 (hud.inventory_ho.dx) around the height 711 - 30 (hud.inventory_ho.dy): the line
# starts at 212 + (600 - its width) / 2, its top at 681 - the font's line height / 2. Its first letter "I"
# is drawn from the glyph's rectangle on the font's page, moved by the glyph's offsets; the middle of its
# stem is opaque on the page, so the screen shows the riddle's colour (white) there.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

set(example ${SOURCE_DIR}/docs/examples/hidden-object-riddle)
set(riddle "I am gold and I circle a finger")
file(READ ${example}/data/texts/Localization.xml localization)
string(FIND "${localization}" "<Data>ho_ring</Data></Cell><Cell><Data>${riddle}</Data>" at)
if(at LESS 0)
  message(FATAL_ERROR "the example's text of ho_ring is not '${riddle}'")
endif()

# The riddle's line and the middle of the stem of its "I", from the font: a glyph line of font_2.ktext is
# "code x1 y1 x2 y2 advance line_height page offset_x offset_y".
set(font ${example}/data/texts/font_2)
execute_process(COMMAND ${HOTOOL} text measure ${font}.ktext "${riddle}" OUTPUT_VARIABLE measured RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT measured MATCHES "width=([0-9.]+)")
  message(FATAL_ERROR "hotool text measure: exit ${rc}: ${measured}")
endif()
set(width ${CMAKE_MATCH_1})
if(width GREATER_EQUAL 600)
  message(FATAL_ERROR "the riddle (${width} wide) does not fit one line of the 600-wide box")
endif()
file(STRINGS ${font}.ktext glyph REGEX "^73 ")
if(NOT glyph MATCHES "^73 (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) -?[0-9]+ ([0-9]+) 0 (-?[0-9]+) (-?[0-9]+)")
  message(FATAL_ERROR "font_2.ktext has no glyph line for \"I\" on its first page: '${glyph}'")
endif()
set(x1 ${CMAKE_MATCH_1})
set(y1 ${CMAKE_MATCH_2})
set(x2 ${CMAKE_MATCH_3})
set(y2 ${CMAKE_MATCH_4})
set(line_height ${CMAKE_MATCH_5})
set(offset_x ${CMAKE_MATCH_6})
set(offset_y ${CMAKE_MATCH_7})
math(EXPR page_x "${x1} + (${x2} - ${x1}) / 2")
math(EXPR page_y "${y1} + (${y2} - ${y1}) / 2")
pixel(${font}_0.png ${page_x} ${page_y} stem)
if(NOT stem STREQUAL "0xFFFFFFFF")
  message(FATAL_ERROR "the middle of the \"I\" on the font's page (${page_x}, ${page_y}) is ${stem}, not opaque white")
endif()
# Screen x: 212 + (600 - width) / 2 + offset_x + half the glyph's width; y: 681 - line_height / 2 + offset_y
# + half its height (pixels counted from the top-left corner, so the whole part).
if(width MATCHES "^[0-9]+$")
  math(EXPR odd "(600 - ${width}) % 2")
endif()
if(NOT width MATCHES "^[0-9]+$" OR odd)
  message(FATAL_ERROR "the riddle's line would start between two pixels (width ${width}): choose another text")
endif()
math(EXPR stem_x "212 + (600 - ${width}) / 2 + ${offset_x} + (${x2} - ${x1}) / 2")
math(EXPR stem_y "(2 * 681 - ${line_height} + 2 * ${offset_y} + ${y2} - ${y1}) / 2")

# The ring is clicked on frame 54, while it is not listed: it stays (frame 59 is shot, the ring's diamond
# FFF0A0 at its centre, no riddle over the list). The key and the cup are clicked on frames 60 and 64; their
# found animations (170 ticks) and strike lines end before frame 90, when the ring, now the riddle's answer,
# is clicked; its animation ends by frame 110.
set(input "")
demo_click(input 54 640 520)
list(APPEND input "59 shot ${WORK_DIR}/before.png")
demo_click(input 60 200 200)
demo_click(input 64 760 160)
demo_click(input 90 640 520)
list(APPEND input "93 move 1000 100")
example_play(hidden-object-riddle 120 ${input})
demo_expect_pixels(${WORK_DIR}/before.png "640 520:0xFFFFF0A0" "512 330:0xFF2A2133" "${stem_x} ${stem_y}:0xFF1C2430")
demo_expect_pixels(${WORK_DIR}/hidden-object-riddle.png "200 200:0xFF3B2F45" "760 160:0xFF3B2F45"
                      "640 520:0xFF3B2F45" "512 330:0xFFB8E986" "402 300:0xFF2F5D3A" "428 711:0xFF1C2430"
                      "${stem_x} ${stem_y}:0xFFFFFFFF" "210 ${stem_y}:0xFF1C2430")
