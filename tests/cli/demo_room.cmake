# The sample game plays its content: "main" loads, its start scene "room" becomes the main scene, and a
# click on the lantern runs the room's script. Pixels come from the sample's own pictures and positions
# (each picture a colour with a centred diamond reaching a third of its smaller side from the centre):
# background.png (1024x768 at 512, 384): 2B3A4F with a centred diamond 1F2A38; lantern.png and
# lantern_lit.png (64x96 at 640, 400, so x 608..671, y 352..447): 4A3B2C with a centred diamond 6B625A
# (unlit) or FFD966 (lit); note.png (80x60 at 820, 200, hidden until the click fades it in): diamond
# 8B2E2E; box.png and box_open.png (96x64 at 200, 620, so x 152..247): diamond 3A2614 (closed) or E8C55A
# (open, once the note's fade signals "lit"); glow.png (112x80 at 200, 620 behind the box, x 144..255,
# shown while the pointer is over the box): FFF4B0; moth.png (32x32 at 100, 100, flying the curve through
# (512, 40) to (900, 300) in one second): diamond 5A5A6E; star.png (32x32 at 120, 300, moving to
# (900, 120) in one second): diamond FFFFFF; sparkle.png (48x48 at 960, 60, shown when the star arrives):
# diamond 2060A0, seen below the HUD's hint button (64x48 at 960, 40, so y 16..63) and checked at (960, 72).
# The HUD's quit button covers 16..63 in both directions: the wall is checked at (20, 120).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)

# The content starts on frame 128, after the splash (lib/Demo.cmake), switches to "room" and opens it in
# 0.5 s. A first run stops at frame 226 without a click in the room; a second clicks the lantern at frame 186,
# is shot at 226 (64 ticks later: the half-second fade and the box's opening are over), moves the pointer
# over the box at 276 and stops at 326, after the one-second flights.
demo_play_input(before 226)
set(click "")
demo_click(click 186 640 400)
demo_shot(click 226 after)
demo_play_input(final 326 ${click} "276 move 200 620")
execute_process(COMMAND ${HOTOOL} image info ${WORK_DIR}/before.png OUTPUT_VARIABLE out)
if(NOT out MATCHES " w=1024 h=768 ")
  message(FATAL_ERROR "screenshot: '${out}'")
endif()

set(wall 0xFF2B3A4F)
set(room "20 120:${wall}" "512 384:0xFF1F2A38" "1000 740:${wall}" "610 354:0xFF4A3B2C" "669 445:0xFF4A3B2C"
         "154 590:0xFF6E4B2A")
# Before the click: the lantern unlit, the note and the sparkle hidden, the box closed without its glow,
# the moth and the star where they start.
demo_expect_pixels(${WORK_DIR}/before.png ${room} "640 400:0xFF6B625A" "820 200:${wall}" "200 620:0xFF3A2614"
              "148 620:${wall}" "100 100:0xFF5A5A6E" "120 300:0xFFFFFFFF" "960 72:${wall}")
# The click lights the lantern ("on_click", "set_image"), fades the note in and, when the fade ends, its
# signal opens the box ("signal", "wait").
demo_expect_pixels(${WORK_DIR}/after.png ${room} "640 400:0xFFFFD966" "820 200:0xFF8B2E2E" "200 620:0xFFE8C55A"
              "148 620:${wall}")
# After the flights: the moth at the end of its curve, the star in the corner with the sparkle its
# completion showed, and the box glowing under the pointer ("on_hover").
demo_expect_pixels(${WORK_DIR}/final.png ${room} "640 400:0xFFFFD966" "820 200:0xFF8B2E2E" "200 620:0xFFE8C55A"
              "148 620:0xFFFFF4B0" "100 100:${wall}" "900 300:0xFF5A5A6E" "120 300:${wall}"
              "900 120:0xFFFFFFFF" "960 72:0xFF2060A0")
