# The sample game's ball-chain shooter: from the room through its portal to the second room, through the
# ball chain's portal there (64 x 64 at 740, 120) to the shooter, where a click fires the gun's ball towards
# the pointer. Pixels come from the sample's pictures, positions and script:
# - the wall background.png 1024 x 768, 1E2A24 with a diamond 24342C that reaches 256 from (512, 384): the
#   points (350, 300) and (398, 300) lie in it (162 + 84 and 114 + 84 from the centre);
# - the path runs straight from point_00 (200, 300) to point_01 (824, 300): path position p lies at
#   (201 + p, 300); one kind of ball, ball_0.png 48 x 48 (diameter 48, so touching balls lie 48 apart),
#   C03030 with a diamond F0A0A0 that reaches 16 from the ball's centre;
# - the chain: no special balls, bombs or slow balls (chances 0); its speed falls from 2 by one for each new
#   ball (normal speed 0 after 2 balls). The first ball comes at position 100 and moves 2, then 1 a tick; the
#   second comes once the first lies past 100 + 48, at 149: at 100, moved 1 to 101, and the first pushed to
#   101 + 48 = 149; then the chain stands still, so two balls lie at (302, 300) and (350, 300);
# - the gun gun.png 48 x 64 at (512, 600), 5A4632 with a diamond D8B070; the ball to shoot (place_00, the same
#   picture as the balls) lies on it and is hidden while a shot flies;
# - the shot: the pointer at (380, 300), the bullet 10 a tick from (512, 600), first within 48 (two radii) of
#   the front ball (350, 300) about 310 along, nearer the path's next point than its previous one, so it goes
#   in after the front ball; the three touching balls of one kind burst (their width drops to 0), the gun
#   reloads, and the empty path gets a new ball at position 100 (301, 300), where it stays (speed 0);
# - the three bursting solve the level: the solved mark (solved.png 96x96 at 512, 440, between the path and
#   the gun: 2F6F3F with a diamond A8F0B0 that reaches 32 from its centre, so 470, 398 shows 2F6F3F) shows,
#   the flag "##solved_chain" is set and, two seconds later, the player goes back to the second room (the old
#   scene fades out in 0.5 s, the room fades in in 0.5 s): its wall background.png 4F3B2B (the diamond 382A1F
#   reaches 256 from 512, 384), its door (128x192 at 512, 360: 5C2E1A with a diamond 9E5B3A) and the shooter's
#   portal (zuma_portal.png 64x64 at 740, 120: a ball chain on a plate, make-shapes.py); below that portal the
#   room's solved mark (solved_mark.png 32x32 at 740, 176: 1E3B2A with a diamond 7CE38B that reaches 10 from
#   its centre, so its corner 726, 162 shows 1E3B2A) shows, while the places of the bubble shooter's and the
#   untangle puzzle's marks (620, 176 and 860, 176, 108 + 208 and 348 + 208 from the wall's centre) still show
#   the wall 4F3B2B.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
demo_drawn_points(portal ${SOURCE_DIR}/samples/demo/data/main/scenes/room2/zuma_portal.png 740 120 "15 32"
                  "26 32")
set(DEMO_ENV HO_RANDOM_SEED=5)

# The content starts on frame 128 (lib/Demo.cmake); the room's portal (960, 500) is clicked at 186 and the
# second room is in place by 270; the shooter's portal is clicked at 276 and the shooter is in place by 356.
# Its chain stands still about 50 ticks (31 frames) after it starts.
set(walk "")
demo_click(walk 186 960 500)
list(APPEND walk "191 move 700 300")
demo_click(walk 276 740 120)
list(APPEND walk "281 move 380 300")
demo_play_input(ready 400 ${walk})
demo_expect_pixels(${WORK_DIR}/ready.png "302 300:0xFFF0A0A0" "350 300:0xFFF0A0A0" "398 300:0xFF24342C"
                   "512 600:0xFFF0A0A0")

# Fired on frame 410 (the pointer then moves off the path; the bullet keeps its way): six frames (about 10
# ticks, 100 along) later the bullet is on its way and the gun shows without a ball on it.
set(shot ${walk})
demo_click(shot 410 380 300)
list(APPEND shot "413 move 700 500")
demo_play_input(flight 416 ${shot})
demo_expect_pixels(${WORK_DIR}/flight.png "512 600:0xFFD8B070" "302 300:0xFFF0A0A0" "350 300:0xFFF0A0A0")

# The bullet reaches the chain after about 31 ticks and goes in within 4 more: by frame 440 the three balls
# are gone, the new ball lies at the path's start and the gun holds its next ball.
demo_play_input(burst 450 ${shot})
demo_expect_pixels(${WORK_DIR}/burst.png "350 300:0xFF24342C" "398 300:0xFF24342C" "301 300:0xFFF0A0A0"
                   "512 600:0xFFF0A0A0")
# The three burst on frame 436: from then on the solved mark shows.
demo_expect_pixels(${WORK_DIR}/burst.png "512 440:0xFFA8F0B0" "470 398:0xFF2F6F3F")

# 200 ticks (125 frames) after the burst the player leaves the shooter, and the second room is fully shown
# 63 frames later, by frame 626.
demo_play_input(back 640 ${shot})
demo_expect_pixels(${WORK_DIR}/back.png "740 176:0xFF7CE38B" "726 162:0xFF1E3B2A" ${portal}
                   "512 360:0xFF9E5B3A" "620 176:0xFF4F3B2B" "860 176:0xFF4F3B2B")
