# The sample game's inventory: a click picks up the coin lying in the room and it flies into the bar; the
# portal leads to the second room; the coin taken from the bar and used on the door opens it and leaves the
# bar. Pixels come from the sample's pictures and positions:
# - the bar: the HUD panel "_hud_inventory_background" (152x76 at 512, 730, so x 436..587, y 692..767) 243447
#   with a diamond 3C5A78 of a third of its height (|dx| + |dy| <= 25.3 from 512, 730); the first slot at
#   panel left + 10, panel top + 10 = 446, 702, of 76 - 10 - 11 = 55 pixels a side (the bar's default slot
#   size and bounds), centre 473.5, 729.5;
# - the coin in the bar: inventory/coin.png (48x48 drawn at 55x55) 8A6D1E with a diamond F5D76E reaching 16/48
#   of the picture from its centre (18 pixels drawn);
# - the coin lying in the room: coin.png 40x40 at 300, 450; there the room's wall 2B3A4F shows once it is
#   picked (its diamond 1F2A38 reaches 256 from 512, 384: |300 - 512| + |450 - 384| = 278);
# - the second room: wall 4F3B2B; the door (128x192 at 512, 360, so x 448..575, y 264..455) closed 5C2E1A with
#   a diamond 9E5B3A, open 0D0D0D with a diamond 6FA8DC (radius 42.7 from 512, 360); the portal back
#   (64x128 at 64, 500) 1E3B2A with a diamond 57A773.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)

set(bar_empty "449 705:0xFF243447" "473 729:0xFF243447" "520 760:0xFF243447" "512 730:0xFF3C5A78")
set(bar_coin "449 705:0xFF8A6D1E" "473 729:0xFFF5D76E" "520 760:0xFF243447" "512 730:0xFF3C5A78")

# The content starts on frame 128, after the splash (lib/Demo.cmake), and the room is fully shown by frame
# 160. The coin is clicked at frame 186: its flight to the first slot
# takes 150 ticks and its arrival 79 more, then the item fades in over 50 ticks (279 ticks, 175 frames).
set(pick "")
demo_click(pick 186 300 450)
list(APPEND pick "191 move 700 100")
demo_shot(pick 386 picked)

# The portal (64x128 at 960, 500) is clicked at frame 396; the scene change closes the room and opens the
# second one over 0.5 s each. The bar still holds the coin there, and the door is closed.
set(walk ${pick})
demo_click(walk 396 960 500)
list(APPEND walk "401 move 700 100")
demo_shot(walk 476 arrived)

# The pointer enters the bar's zone at frame 526: the bar slides in over 70 ticks (44 frames), during which
# the game waits. The coin is taken at frame 578 and used on the door at 586: the door opens and the coin
# leaves the bar. A last click on its slot at 602 would drop a coin that were only held back into the bar.
set(use ${walk})
list(APPEND use "526 move 473 740")
demo_click(use 578 473 729)
demo_click(use 586 512 360)
demo_click(use 602 473 729)
list(APPEND use "606 move 700 100")
demo_play_input(used 626 ${use})
# The walk is one run; its shots are checked once it is over.
demo_expect_pixels(${WORK_DIR}/picked.png ${bar_coin} "300 450:0xFF2B3A4F" "20 120:0xFF2B3A4F")
demo_expect_pixels(${WORK_DIR}/arrived.png ${bar_coin} "20 120:0xFF4F3B2B" "512 360:0xFF9E5B3A"
                   "452 270:0xFF5C2E1A" "64 500:0xFF57A773")
demo_expect_pixels(${WORK_DIR}/used.png ${bar_empty} "512 360:0xFF6FA8DC" "452 270:0xFF0D0D0D" "20 120:0xFF4F3B2B")
