# The sample game's hidden-object scene: the second room's door, opened with the coin, leads to the cellar
# (room2_ho_cellar). Its first stage lists six objects as words (the key and the shard of three pieces
# forced first, the others shuffled); the second stage shows three silhouettes; when both are done the amulet
# goes to the inventory and the game is back in the room. Pixels come from the sample's pictures, positions
# and settings:
# - the cellar: wall 3B2F45 with a diamond 2A2133 reaching 256 from 512, 384; each object a picture of what
#   its word names (make-shapes.py), drawn at its own size: the key (56x40 at 150, 200: |150 - 512| +
#   |200 - 384| = 546, wall once it is gone), the lamp (48x64 at 480, 230: 186 from the centre, the diamond
#   once gone), the cup (48x48 at 760, 140: its body at its centre, its rim's edge 15 above; |760 - 512| +
#   |140 - 384| = 492, wall once it is gone), the vase (48x64 at 860, 520: its body at its centre, its band 8
#   below);
# - the list: the HUD panel _ho_hud_list_back (640x96 at 512, 711, so x 192..831, y 663..758) 1C2430 with a
#   diamond 27364A reaching 32 from its centre; six entries in a grid of three columns of 168 and two rows
#   of 23 around 512, 711, row 0 the lower one: the key in slot 0 at 344, 722.5; a struck-out entry shows
#   the HUD's strikeout.png (C03030) from its text's left edge over the text's width + 20, 4 high, 8 below
#   the text's top (722.5 - 10): rows 720.5 to 724.5, so 344, 722 is on the key's line;
# - the silhouettes: a bar around 512, 711 of three places 90 wide with gaps of 10 (centres 412, 512, 612);
#   each silhouette (its object's shape in 505050, fitted to 64 high) has that colour at its centre; 458,
#   690 lies between two places on the panel;
# - the second room: wall 4F3B2B; the open door (128x192 at 512, 360) 0D0D0D with a diamond 6FA8DC; the bar
#   (152x76 at 512, 730) 243447 with a diamond 3C5A78 of radius 25.3, its first slot 446..501 x 702..757
#   holding the amulet (inventory/amulet.png, 48x48 drawn at 55x55) 3BC98E with a diamond E8F5A0 reaching
#   16/48 of the picture from its centre.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
set(cellar ${SOURCE_DIR}/samples/demo/data/main/scenes/room2/ho_cellar)
demo_drawn_points(cup ${cellar}/cup.png 760 140 "24 24" "14 9")
demo_drawn_points(vase ${cellar}/vase.png 860 520 "24 32" "24 40")

# The content starts on frame 128, after the splash (lib/Demo.cmake). The door as demo_inventory opens it:
# the coin picked at 186, the portal at 396, the bar shown at 526, the coin taken at 578 and used on the door
# at 586. The open door is clicked at 606: the cellar is fully shown 100 ticks (63 frames) later.
set(input "")
demo_click(input 186 300 450)
list(APPEND input "191 move 700 100")
demo_click(input 396 960 500)
list(APPEND input "401 move 700 100" "526 move 473 740")
demo_click(input 578 473 729)
demo_click(input 586 512 360)
list(APPEND input "596 move 700 100")
demo_click(input 606 512 360)
list(APPEND input "611 move 700 100")

# The key and the lamp are clicked at 686 and 692: each found animation takes 70 ticks of pulse and 50 of
# dissolve ("#e_ho_disappear_speed" 2), then its entry is struck out at 4 units a tick; by 786 both are
# struck out and gone from the cellar.
set(first ${input})
demo_click(first 686 150 200)
demo_click(first 692 480 230)
list(APPEND first "696 move 1000 100")
demo_play_input(words 786 ${first})
demo_expect_pixels(${WORK_DIR}/words.png "480 230:0xFF2A2133" "150 200:0xFF3B2F45" ${cup} "344 722:0xFFC03030"
                   "220 700:0xFF1C2430")

# The four other objects of the first stage (the shard's three pieces, the cup, the book, the bell) are
# clicked from 796; the stage ends about 911 and the second starts with the silhouettes sliding into the
# bar at 10 units a tick.
set(second ${first})
foreach(point "796 300 150" "802 620 420" "808 880 250" "814 760 140" "820 200 480" "826 420 540")
  separate_arguments(xy UNIX_COMMAND "${point}")
  demo_click(second ${xy})
endforeach()
list(APPEND second "832 move 1000 100")
demo_play_input(silhouettes 956 ${second})
demo_expect_pixels(${WORK_DIR}/silhouettes.png "412 711:0xFF505050" "512 711:0xFF505050" "612 711:0xFF505050"
                   "458 690:0xFF1C2430" ${vase} "760 140:0xFF3B2F45")

# The vase, the clock and the mask are clicked from 966; the game finishes about 1076: the amulet goes to
# the inventory and the second room opens again. The pointer enters the bar's zone (off its items) at 1146
# and the bar is fully in 70 ticks later.
set(third ${second})
foreach(point "966 860 520" "972 600 580" "978 90 600")
  separate_arguments(xy UNIX_COMMAND "${point}")
  demo_click(third ${xy})
endforeach()
list(APPEND third "984 move 1000 100" "1146 move 700 745")
demo_play_input(finished 1216 ${third})
demo_expect_pixels(${WORK_DIR}/finished.png "20 120:0xFF4F3B2B" "512 360:0xFF6FA8DC" "452 270:0xFF0D0D0D"
                   "449 705:0xFF3BC98E" "473 729:0xFFE8F5A0" "520 760:0xFF243447" "512 730:0xFF3C5A78")
