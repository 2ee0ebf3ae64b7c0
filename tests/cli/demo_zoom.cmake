# The sample game's zoom zone: a click on the chest in the room opens its close-up over the room, a click on
# the key turns it, a click on the cross closes the close-up. Pixels come from the sample's pictures and
# positions: chest.png (96x64 at 420, 560, so x 372..467, y 528..591): 6B4A2B with a centred diamond C8A165;
# the close-up (opened over 0.5 s, not transparent, the room under it darkened by 0.75 x its background
# fade 1): closeup.png (640x480 at 512, 384, so x 192..831, y 144..623) 3A2F25 with a diamond 5C4A36, the
# key (64x64 at 512, 400) 8C7B5A with a diamond D4C28E, turned 7FB069; the cross (48x48 at 800, 176)
# 802020 with a diamond E0E0E0; the room's wall 2B3A4F, a quarter of it under the darkening: 0B0F14.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)

# Plays the sample until the given frame with the clicks of `clicks` ("FRAME X Y" each) and a screenshot.
function(run_clicks name frames clicks)
  set(input "")
  foreach(click ${clicks})
    separate_arguments(parts UNIX_COMMAND "${click}")
    demo_click(input ${parts})
  endforeach()
  demo_play_input(${name} ${frames} ${input})
endfunction()

set(room "20 120:0xFF2B3A4F" "1000 740:0xFF2B3A4F" "420 560:0xFFC8A165" "374 530:0xFF6B4A2B")
set(closeup "200 150:0xFF3A2F25" "512 300:0xFF5C4A36" "482 370:0xFF8C7B5A" "800 176:0xFFE0E0E0"
            "778 154:0xFF802020" "20 120:0xFF0B0F14" "1000 740:0xFF0B0F14")

# The content starts on frame 128, after the splash (lib/Demo.cmake), and the room is fully shown 0.5 s
# later; the chest is clicked at frame 186 and the close-up is fully open 50 ticks (32 frames) after that
# click.
run_clicks(opened 246 "186 420 560")

# The zone opens through the chest's task: its "on_click" runs "open".
demo_expect_pixels(${WORK_DIR}/opened.png ${closeup} "512 400:0xFFD4C28E")
# A click on the key turns it; a click on the cross closes the close-up over 0.5 s.
run_clicks(turned 246 "186 420 560;226 512 400")
demo_expect_pixels(${WORK_DIR}/turned.png ${closeup} "512 400:0xFF7FB069")
run_clicks(closed 326 "186 420 560;226 800 176")
demo_expect_pixels(${WORK_DIR}/closed.png ${room})
