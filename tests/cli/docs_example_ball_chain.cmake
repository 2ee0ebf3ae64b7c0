# docs/examples/ball-chain (docs/ball-chain.md): "hotool check" passes it, and it plays: the chain rolls in
# and stands still with two balls, a shot makes three of a kind, they burst, and "onDestroyed" shows the
# solved mark.
#
# Pixels from the example's pictures, positions and script: the wall 1E2A24 with a diamond 24342C reaching 256
# from 512, 384; the path runs straight from point_00 (200, 300) to point_01 (824, 300), path position p at
# (201 + p, 300); balls of 48 (C03030 with a diamond F0A0A0 at the centre). The chain starts at speed 2 and
# slows by one with each new ball: the first comes at position 100, the second once the first is past 148,
# then it stands with balls at (302, 300) and (350, 300). The shot from the gun (512, 600) towards (380, 300)
# flies 10 a tick and goes in after the front ball: three burst, and the empty path gets a new ball at its
# start (301, 300), where it stays. The solved mark (96 x 96 at 512, 440: 2F6F3F with a diamond A8F0B0 of
# radius 32) shows once three have burst.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Example.cmake)

# The chain stands still long before frame 60, when the click fires towards (380, 300).
example_play(ball-chain 80 "55 move 380 300" "60 down left" "62 up left" "63 move 700 500")
demo_expect_pixels(${WORK_DIR}/ball-chain.png "350 300:0xFF24342C" "398 300:0xFF24342C" "301 300:0xFFF0A0A0"
                      "512 440:0xFFA8F0B0" "470 398:0xFF2F6F3F")
