# docs/examples/hidden-object-silhouettes (docs/hidden-object.md): "hotool check" passes it, and it plays. Its
# shelf sets "#ho_is_siluete" 1, so its list is a bar of the objects' silhouettes (the elements sil_key,
# sil_cup, sil_book) in the forced order key, cup, book. The cup is found: it dissolves in the room, its
# silhouette crumbles away and leaves the bar, and the key's and the book's slide together around the bar's
# centre.
#
# Pixels from the example's pictures and positions: the wall (1024x768 at 512, 384) 3B2F45 with a diamond
# 2A2133 reaching 256 from its centre; the key (56x40 at 200, 200) and the cup (48x48 at 760, 160) with their
# diamonds 8C6B12 and A89F86 at their centres; the cup, |760 - 512| + |160 - 384| = 472 from the wall's
# centre, shows the wall once found. The list panel (640x96 at 512, 711) is one colour, 1C2430. The
# silhouettes are 40x40, one colour each (key 402A10, cup 10402A, book 2A1040); each is fitted into a place of
# 80 x 80 (hud.inventory_ho.sil_w, sil_h): scale 2.
#
# The bar is centred on 512, 711 (sil_x, sil_y) with gaps of 20 (sil_dist). Three silhouettes: the first
# place starts at 512 - 3 * 80 / 2 - 2 * 20 / 2 = 372, so they are centred on 412, 512 and 612 (the cup's
# 10402A in the middle). Once the cup has left, two: the first starts at 512 - 80 - 10 = 422, the key is
# centred on 462 (422 to 502), the book on 562 (522 to 602): the cup's place 512 and the key's and the book's
# old centres 412 and 612 show the panel. Each silhouette is 80 high around 711: 671 to 751.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The silhouettes slide from the places of a word list to the bar at 4 units a tick
# (hud.inventory_ho.scroll_speed): the farthest, the book's, 612 - 428 = 184 units, is in place by frame 50;
# frame 59 is shot. The cup is clicked on frame 60. Its found animation takes 170 ticks, its silhouette's
# crumbling 1.5 s, and the two left slide 50 units: about 350 ticks, done well before frame 120.
set(input "59 shot ${WORK_DIR}/before.png")
demo_click(input 60 760 160)
list(APPEND input "63 move 1000 100")
example_play(hidden-object-silhouettes 120 ${input})
demo_expect_pixels(${WORK_DIR}/before.png "760 160:0xFFA89F86" "412 711:0xFF402A10" "412 673:0xFF402A10"
                      "412 749:0xFF402A10" "512 711:0xFF10402A" "612 711:0xFF2A1040" "462 711:0xFF1C2430"
                      "562 711:0xFF1C2430" "412 755:0xFF1C2430")
demo_expect_pixels(${WORK_DIR}/hidden-object-silhouettes.png "760 160:0xFF3B2F45" "200 200:0xFF8C6B12"
                      "462 711:0xFF402A10" "462 673:0xFF402A10" "462 749:0xFF402A10" "562 711:0xFF2A1040"
                      "512 711:0xFF1C2430" "412 711:0xFF1C2430" "612 711:0xFF1C2430" "462 755:0xFF1C2430")
