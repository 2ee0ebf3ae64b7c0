# The sample game's strategy guide: the HUD's book button (880, 40) opens it over the room at its table of
# contents; the right arrow turns to the first page, and later pages follow, across chapters and back.
# Pixels come from the sample's pictures, positions and data/strategy_guide/guide.xml:
# - the page strategy_guide/panel.png (800x560 at 512, 384) 2A2418 with a diamond 3A3224 of radius 186.7;
#   the arrows prev.png (440, 620) and next.png (584, 620), 48x48, with diamonds C0A060 and 60C0A0;
# - the contents: "Contents" in the title colour FFE080 at y 140, the entries (one text element each, one
#   font line of 21 apart from y 196) in F0E8D8 around x 512;
# - a page: its chapter's title at y 140, its steps in F0E8D8 in the box from x 140, y 190; its screenshots
#   (160x120, the page's first at 600, 240, the second at 780, 240): lantern.png 2B3A4F with a diamond
#   FFD966, chest.png 6B4A2B / C8A165, key.png 8C7B5A / 7FB069 (diamonds of radius 40); a slot without a
#   screenshot shows the page under it.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Region.cmake)

# The room is fully shown by frame 158; the button is clicked at 186 and the guide is open 0.5 s later.
set(open "")
demo_click(open 186 880 40)
list(APPEND open "191 move 1000 700")
demo_shot(open 231 contents)

# The right arrow at 236: the first page of the first chapter, one screenshot.
set(first ${open})
demo_click(first 236 584 620)
list(APPEND first "241 move 1000 700")
demo_shot(first 256 first_page)

# Right at 266 (page 2) and 286 (the second chapter), left at 301: back across the chapters to the
# first chapter's last page, with its two screenshots.
set(back ${first})
demo_click(back 266 584 620)
demo_click(back 286 584 620)
demo_click(back 301 440 620)
list(APPEND back "306 move 1000 700")
demo_play_input(second_page 316 ${back})
# The walk is one run; its shots are checked once it is over.
set(shot ${WORK_DIR}/contents.png)
demo_expect_pixels(${shot} "150 620:0xFF2A2418" "584 620:0xFF60C0A0" "440 620:0xFFC0A060" "600 240:0xFF2A2418"
                   "780 240:0xFF2A2418")
demo_expect_colour_count(${shot} 440 128 590 152 FFE080 10)
demo_expect_colour_count(${shot} 420 186 610 226 F0E8D8 20)
set(shot ${WORK_DIR}/first_page.png)
demo_expect_pixels(${shot} "600 240:0xFFFFD966" "524 184:0xFF2B3A4F" "780 240:0xFF2A2418" "584 620:0xFF60C0A0")
demo_expect_colour_count(${shot} 140 186 460 236 F0E8D8 20)
demo_expect_colour_count(${shot} 470 186 600 226 F0E8D8 0)
demo_expect_pixels(${WORK_DIR}/second_page.png "600 240:0xFFC8A165" "524 184:0xFF6B4A2B" "780 240:0xFF7FB069"
                   "704 184:0xFF8C7B5A")
