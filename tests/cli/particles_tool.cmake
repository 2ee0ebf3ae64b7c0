# hotool particles run: emission timing (interval, limit, loop period), particle lives and child systems give
# counts that follow from the particle files' rules whatever the seed.
set(dir ${WORK_DIR})
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/data/particles)

include(${SOURCE_DIR}/tests/cli/lib/Hotool.cmake)
set(hotool_directory ${dir})

set(p data/particles)
# Ten placed on the first ten ticks, each living 20 ticks: the last dies on tick 29.
file(WRITE ${dir}/${p}/limit.particles "E 0\nZ 10\nL 0.2\n")
hotool_run(0 "alive=1 emitted=10\n" "" particles run ${p}/limit.particles --ticks 28)
hotool_run(0 "alive=0 emitted=10\n" "" particles run ${p}/limit.particles --ticks 29)
hotool_run(0 "alive=0 emitted=10\n" "" particles run ${p}/limit.particles --ticks 29 --seed 987654)

# 20 a second: ticks 1, 6, 11, ...; each particle lives 2 ticks; the instance loops, so emission goes on.
file(WRITE ${dir}/${p}/rate.particles "E 20\nL 0.02\n")
hotool_run(0 "alive=1 emitted=2\n" "" particles run ${p}/rate.particles --ticks 6)
hotool_run(0 "alive=0 emitted=2\n" "" particles run ${p}/rate.particles --ticks 7)
hotool_run(0 "alive=0 emitted=30\n" "" particles run ${p}/rate.particles --ticks 150)

# Emitting for 200 ticks of every 300: ticks 1-199, 300-499, 600-650.
file(WRITE ${dir}/${p}/loop.particles "Q 0 0 2 3\nE 0\nL 0.01\n")
hotool_run(0 "alive=0 emitted=450\n" "" particles run ${p}/loop.particles --ticks 650)

# A child system runs beside its parent.
file(WRITE ${dir}/${p}/spark.particles "E 0\nL 1\n")
file(WRITE ${dir}/${p}/fire.particles "E 0\nC 2\nL 1\nP spark.particles\n")
hotool_run(0 "alive=15 emitted=15\n" "" particles run ${p}/fire.particles --ticks 5)
hotool_run(0 "alive=15 emitted=15\n" "" particles run ${dir}/${p}/fire.particles --ticks 5)

# A file without any key never emits; missing files and bad arguments fail.
file(WRITE ${dir}/${p}/empty.particles "# nothing\n")
hotool_run(0 "alive=0 emitted=0\n" "" particles run ${p}/empty.particles --ticks 50)
hotool_run(1 "" "" particles run ${p}/absent.particles --ticks 5)
hotool_run(2 "" "" particles run ${p}/limit.particles)
hotool_run(2 "" "" particles run ${p}/limit.particles --ticks -3)
hotool_run(2 "" "" particles walk ${p}/limit.particles --ticks 3)
