# The self-tests of following: each writes the synthetic tracking clip (some
# tens of seconds) and must pass every check.
bv_cli_test(effects_test ARGS --effects-test effects STATUS 0 ALL_PASS MAKES effects/stay-3s.png)
