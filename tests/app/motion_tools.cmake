# The self-tests of following: each writes the synthetic tracking clip (some
# tens of seconds) once and must pass every check.
bv_cli_test(effects_test SLOW ARGS --effects-test effects STATUS 0 ALL_PASS CHECKS 10 MAKES effects/stay-3s.png)
bv_cli_test(tracker_test SLOW ARGS --tracker-test tracker STATUS 0 ALL_PASS CHECKS 6 MAKES tracker/crossing.png)
# One of its checks is how fast the player is followed on this machine:
# other tests running beside it would measure their load instead. Pinned to
# two cores it follows in about 4 s against 15 s allowed.
set_tests_properties(cli_tracker_test PROPERTIES RUN_SERIAL TRUE)
