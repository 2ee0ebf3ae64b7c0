# The sample game's pointer, tooltips and message line. Pixels come from the sample's pictures, positions and
# settings: the pointer sheet pointers.png (make-pointers.py: 4 x 4 cells of 32 x 32, cell i a ring of its
# colour 5 to 13 pixels from the cell's centre, transparent elsewhere), drawn for the "pointers" element's
# 32 x 32 centred on the pointer, so a ring pixel lies 9 pixels right of the pointer: index 0 (nothing
# answering) E8E8E8, index 2 (the portals' "on_goto 2") F5D142, index 3 (the lantern's "on_click 3")
# 5CC45C, index 4 (the inventory elements' "on_click 4") F08A24. The tooltip is drawn at the pointer + (40, 20)
# on its plane (lib/Demo.cmake's demo_tooltip_points gives its points), all at the plane colour (1, 1, 1, 1).
# The lantern (64 x 96 at 640, 400: x 608..671) names itself "Lantern", the chest (96 x 64 at 420, 560) "Old
# chest", the coin "Old coin", the portal "Back room". The message line msg_back.png (400 x 40 at 512, 30:
# x 312..711, y 10..49, 1E2630) fades in over 0.5 s when the lit lantern's "msg" shows its text for 3 s.
# Behind: the wall 2B3A4F with the background's diamond 1F2A38 (|x - 512| + |y - 384| <= 256).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)

# The content starts on frame 128, after the splash (lib/Demo.cmake), and the room is fully shown from frame
# 160. The lantern is clicked at 186; at 326 (224 ticks later) its flights are over and the 3 s message still
# shows at full brightness. The pointer stays on the lantern:
# pointer 3 and the lantern's tooltip (at 680, 420; the first pixel past it, 770, is on the wall).
set(lit "166 move 640 400")
demo_click(lit 186 640 400)
demo_play_input(lit 326 ${lit})
demo_tooltip_points("Lantern" 640 400 0xFF2B3A4F lantern)
demo_expect_pixels(${WORK_DIR}/lit.png "649 400:0xFF5CC45C" "640 400:0xFFFFD966" ${lantern} "330 15:0xFF1E2630")

# Over the chest (no answering event): pointer 0 and the chest's tooltip at (460, 580); past its right piece
# the background's diamond. No message.
demo_play_input(chest 226 "166 move 420 560")
demo_tooltip_points("Old chest" 420 560 0xFF1F2A38 chest)
demo_expect_pixels(${WORK_DIR}/chest.png "429 560:0xFFE8E8E8" ${chest} "330 15:0xFF2B3A4F")

# Leaving the lantern for the wall at 186: 64 ticks later its tooltip has faded out (25 ticks), the plane's
# place shows the diamond again and the pointer is 0.
demo_play_input(left 226 "166 move 640 400" "186 move 300 250")
demo_expect_pixels(${WORK_DIR}/left.png "309 250:0xFFE8E8E8" "300 250:0xFF2B3A4F" "700 417:0xFF1F2A38"
                   "674 430:0xFF1F2A38")

# Over the coin lying in the room (40 x 40 at 300, 450; its task's "on_click 4"): pointer 4, F08A24, and its
# tooltip "Old coin" at (340, 470); past the plane the background's diamond.
demo_play_input(coin 226 "166 move 300 450")
demo_tooltip_points("Old coin" 300 450 0xFF1F2A38 coin)
demo_expect_pixels(${WORK_DIR}/coin.png "309 450:0xFFF08A24" ${coin})

# Over the portal (64 x 128 at 960, 500; its task's "on_goto 2"): pointer 2, F5D142, and its tooltip "Back
# room", pushed left so that it ends 16 pixels before the screen's edge: x = 1024 - w - 16, the right piece
# at 1014..1021, the wall at 1023.
demo_play_input(portal 226 "166 move 960 500")
demo_tooltip_points("Back room" 960 500 0xFF2B3A4F portal)
demo_expect_pixels(${WORK_DIR}/portal.png "969 500:0xFFF5D142" ${portal})
