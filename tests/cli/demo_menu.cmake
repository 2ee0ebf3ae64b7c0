# The sample game's Escape menu: Escape opens it in the HUD over the room (the global script's "on_escape"),
# its backing takes the clicks meant for the room, Resume closes it, Guide opens the strategy guide and Quit
# ends the game as the HUD's quit button does; a game saved by the window's close with the menu open continues
# without it. Pixels come from the sample's pictures and positions (hotool
# splash pictures: a colour with a centred diamond, |dx| + |dy| <= h / 3):
# - the menu (hud.scene): the panel menu_panel.png 320x280 at (512, 384), 1C2430 with a diamond 3C5A78 of
#   radius 93.3, so (370, 260) shows 1C2430; the buttons 240x56 at x 512, Resume at y 314 (2F5D3A), Guide at
#   384 (5A3A1A), Quit at 454 (5D2F2F), diamonds of radius 18.7 under their words, so 100 to the left of a
#   button's centre shows its colour; the words ("Resume", "Guide", "Quit", texts of the sample's
#   Localization.xml in its font 1) in F0E8D8 around the centre (smoothed edges: only the cores of the strokes
#   have that exact colour, a few pixels each);
# - the room: its wall background.png 1024x768 2B3A4F with a diamond 1F2A38 of radius 256 around (512, 384),
#   so (370, 260) (142 + 124 = 266 from the centre) is 2B3A4F and (412, 314), (412, 454) (100 + 70) are
#   1F2A38; the lantern (64x96 at 640, 400) unlit 6B625A at its centre, lit FFD966; the note 80x60 at
#   (820, 200), 8B2E2E at its centre once it shows (the wall before); the coin 40x40 at (300, 450) with
#   F5D76E at its centre while it lies in the room;
# - the strategy guide (as in demo_guide.cmake): its page 800x560 at (512, 384), 2A2418 with a diamond
#   3A3224 of radius 186.7, so (412, 454) (170 from the centre) is 3A3224; its arrows prev.png at (440, 620)
#   C0A060 and next.png at (584, 620) 60C0A0.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)

function(expect_words picture y)
  math(EXPR y0 "${y} - 14")
  math(EXPR y1 "${y} + 14")
  demo_count_colour(${picture} 452 ${y0} 572 ${y1} F0E8D8 found)
  if(found LESS 3)
    message(FATAL_ERROR "${picture}: ${found} pixels of the words F0E8D8 around y ${y}")
  endif()
endfunction()

set(menu_shown "370 260:0xFF1C2430" "412 314:0xFF2F5D3A" "412 384:0xFF5A3A1A" "412 454:0xFF5D2F2F")

# The room is fully shown by frame 160. Escape at 186 opens the menu; the coin clicked at 196 stays where it
# lies: the menu takes the click.
set(open "186 key Escape")
demo_click(open 196 300 450)
list(APPEND open "201 move 1000 700")
demo_play_input(open 236 ${open})
set(shot ${WORK_DIR}/open.png)
demo_expect_pixels(${shot} ${menu_shown} "300 450:0xFFF5D76E" "20 120:0xFF2B3A4F")
expect_words(${shot} 314)
expect_words(${shot} 384)
expect_words(${shot} 454)

# Resume at 206 closes the menu; the lantern clicked at 216 answers: lit, its note shown 40 frames later
# (as in demo_room.cmake).
set(resume "186 key Escape")
demo_click(resume 206 512 314)
demo_click(resume 216 640 400)
list(APPEND resume "221 move 1000 700")
demo_play_input(resume 256 ${resume})
demo_expect_pixels(${WORK_DIR}/resume.png "370 260:0xFF2B3A4F" "412 314:0xFF1F2A38" "412 454:0xFF1F2A38"
                   "640 400:0xFFFFD966" "820 200:0xFF8B2E2E")

# Guide at 206 closes the menu and opens the strategy guide at its contents, shown fully 0.5 s later.
set(guide "186 key Escape")
demo_click(guide 206 512 384)
list(APPEND guide "211 move 1000 700")
demo_play_input(guide 251 ${guide})
demo_expect_pixels(${WORK_DIR}/guide.png "150 620:0xFF2A2418" "440 620:0xFFC0A060" "584 620:0xFF60C0A0"
                   "412 454:0xFF3A3224")

# Quit at 206 ends the game with exit status 0 (demo_play_input checks it) long before the frame limit: the
# last frame drawn still shows the menu, which an Escape at 226 would have closed and the lantern clicked at
# 246 would have answered had the game gone on.
set(quit "186 key Escape")
demo_click(quit 206 512 454)
list(APPEND quit "226 key Escape")
demo_click(quit 246 640 400)
demo_play_input(quit 426 ${quit})
demo_expect_pixels(${WORK_DIR}/quit.png ${menu_shown} "820 200:0xFF2B3A4F")

# The "open" run ended with the menu open: the window's close saved the game with the menu closed first. A
# continue (the name is filled in: the start screen's click alone) opens the room without the menu, and the
# lantern clicked at 201, once the room is fully shown, answers.
set(DEMO_STATE ${WORK_DIR}/open)
list(FILTER DEMO_START_INPUT EXCLUDE REGEX " text ")
set(continued "")
demo_click(continued 201 640 400)
list(APPEND continued "206 move 1000 700")
demo_play_input(continued 246 ${continued})
demo_expect_pixels(${WORK_DIR}/continued.png "370 260:0xFF2B3A4F" "412 314:0xFF1F2A38" "412 454:0xFF1F2A38"
                   "640 400:0xFFFFD966" "820 200:0xFF8B2E2E" "300 450:0xFFF5D76E")
