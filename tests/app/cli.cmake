# The program's tool runs, as a user starts them: the self-tests that check
# pictures must pass every check, the still pictures must be written or fail
# aloud, and an option without its value starts no tool run.
set(bv_cli_work ${CMAKE_BINARY_DIR}/test-tmp/cli)

function(bv_cli_test name)
  cmake_parse_arguments(ARG "ALL_PASS;LEAVES_NOTHING;SLOW" "STATUS;OUTPUT;ERRORS;MAKES;TIMEOUT;CHECKS" "ARGS;LEAVES;ENV" ${ARGN})
  # The words travel as one "|"-separated value: a list would be split up.
  list(JOIN ARG_ARGS "|" words)
  set(defs -DEXE=$<TARGET_FILE:brenvik-vell> "-DWORDS=${words}" -DWORK=${bv_cli_work}/${name} -DSTATUS=${ARG_STATUS})
  if(ARG_OUTPUT)
    list(APPEND defs "-DOUTPUT=${ARG_OUTPUT}")
  endif()
  # Standard error must stay empty unless the test says what it holds.
  if(DEFINED ARG_ERRORS)
    list(APPEND defs "-DERRORS=${ARG_ERRORS}")
  else()
    list(APPEND defs "-DERRORS=^$")
  endif()
  if(ARG_MAKES)
    list(APPEND defs -DMAKES=${ARG_MAKES})
  endif()
  # A self-test that must pass every check says how many it has, so that
  # one stopping half-way fails too.
  if(ARG_ALL_PASS)
    if(NOT ARG_CHECKS GREATER 0)
      message(FATAL_ERROR "bv_cli_test(${name}) passes every check: give CHECKS, the number it has.")
    endif()
    list(APPEND defs -DALL_PASS=ON -DCHECKS=${ARG_CHECKS})
  endif()
  if(ARG_LEAVES_NOTHING)
    list(APPEND defs -DLEAVES=)
  elseif(ARG_LEAVES)
    list(JOIN ARG_LEAVES "|" leaves)
    list(APPEND defs "-DLEAVES=${leaves}")
  endif()
  if(ARG_TIMEOUT)
    list(APPEND defs -DTIMEOUT=${ARG_TIMEOUT})
  endif()
  add_test(NAME cli_${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_LIST_DIR}/support/run_tool.cmake)
  # Without XDG_RUNTIME_DIR (root, containers) Qt has its say on standard
  # error; a tool run prints only its own lines.
  set_tests_properties(cli_${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=;${ARG_ENV}")
  bv_labels(cli TESTS cli_${name})
  if(ARG_SLOW)
    bv_labels(slow TESTS cli_${name})
  endif()
endfunction()

# Picture options write the files they name and nothing beside them.
bv_cli_test(zone_test ARGS --zone-test zones.png STATUS 0 ALL_PASS CHECKS 10 MAKES zones.png LEAVES zones.png)
bv_cli_test(tactics_test ARGS --tactics-test plans STATUS 0 ALL_PASS CHECKS 8 MAKES plans/tactics-3-plan.png LEAVES plans)
bv_cli_test(render_test ARGS --render-test freeze.png --clock 0.5 STATUS 0 MAKES freeze.png LEAVES freeze.png)
bv_cli_test(style_test ARGS --style-test style.png STATUS 0 OUTPUT "^$" LEAVES style.png)
bv_cli_test(marketing_shots ARGS --marketing-shots shots STATUS 0 OUTPUT "^$" MAKES shots/vell-move.jpg LEAVES shots)
bv_cli_test(render_test_unwritable ARGS --render-test no/such/folder/freeze.png STATUS 1
  OUTPUT "^✖ Couldn't write the picture no/such/folder/freeze.png.\n$")
bv_cli_test(option_without_value ARGS --style-test STATUS 1 ERRORS "^Brenvik Vell needs a display")
bv_cli_test(make_sample_unwritable ARGS --make-sample no/such/folder/s.mp4 STATUS 1
  OUTPUT "^✖ Couldn't write the sample clip no/such/folder/s.mp4 \\(No such file or directory\\).\n$")
bv_cli_test(make_sample_over_a_folder ARGS --make-sample . STATUS 1
  OUTPUT "^✖ Couldn't write the sample clip . \\(it is a folder\\).\n$")
bv_cli_test(misspelt_option ARGS --make-smaple s.mp4 STATUS 2 OUTPUT "^$"
  ERRORS "^There is no option --make-smaple.\n\nBrenvik Vell")
bv_cli_test(make_sample_project SLOW ARGS --make-sample-project proj STATUS 0
  OUTPUT "^✔ /[^\n]*/proj/sample.bvell\n$" MAKES proj/sample.mp4)
# The window runs open the project this run makes rather than each making
# its own: they only read it.
set_tests_properties(cli_make_sample_project PROPERTIES FIXTURES_SETUP sample_project)
set(bv_sample_project ${bv_cli_work}/make_sample_project/proj/sample.bvell)
bv_cli_test(snapshot_ui SLOW ARGS --snapshot-ui shot.png --delay 0.2 STATUS 0 MAKES shot.png)
# The workflow self-tests make their own sample clips and export them.
bv_cli_test(finish_test SLOW ARGS --finish-test finish STATUS 0 ALL_PASS CHECKS 21 MAKES finish/export-frozen.png)
bv_cli_test(export_test SLOW ARGS --export-test export STATUS 0 ALL_PASS CHECKS 5 MAKES export/frame-after-late.png)
bv_cli_test(clips_test SLOW ARGS --clips-test clips STATUS 0 ALL_PASS CHECKS 16 MAKES clips/mixed-late.png)
bv_cli_test(send_test SLOW ARGS --send-test send STATUS 0 ALL_PASS CHECKS 6 MAKES send/hold.png)

# Help, and the mistakes a new user makes: each refused in one sentence with
# the usage before anything runs, leaving nothing behind. A delay that never
# fires would hang: those rows end the program after a while and fail.
set(bv_usage "Brenvik Vell: match video with freezes and drawings on the pitch\\.\n\nusage: brenvik-vell ")
set(bv_help "^${bv_usage}.*\nWindow:\n.*\nSamples and pictures[^\n]*:\n.*\nSelf-tests[^\n]*:\n.*\nUpdate check:\n.*  --force [^\n]*\n$")
bv_cli_test(help ARGS --help STATUS 0 OUTPUT "${bv_help}" LEAVES_NOTHING)
bv_cli_test(help_short ARGS clip.mp4 -h STATUS 0 OUTPUT "${bv_help}" LEAVES_NOTHING)
bv_cli_test(open_without_path ARGS --open STATUS 2 OUTPUT "^$"
  ERRORS "^The option --open needs a clip or project after it\\.\n\n${bv_usage}" LEAVES_NOTHING)
bv_cli_test(second_bare_path ARGS a.mp4 b.mp4 STATUS 2 OUTPUT "^$"
  ERRORS "^Brenvik Vell opens one clip or project at launch, and b\\.mp4 would be a second\\.\n\n${bv_usage}")
bv_cli_test(bare_path_beside_open ARGS --open a.bvell b.mp4 STATUS 2 OUTPUT "^$"
  ERRORS "^Brenvik Vell opens one clip or project at launch, and b\\.mp4 would be a second\\.\n\n${bv_usage}")
bv_cli_test(delay_negative ARGS --snapshot-ui shot.png --delay -1 STATUS 2 OUTPUT "^$" TIMEOUT 60
  ERRORS "^The value of --delay, -1, is not a number of seconds from 0 to 3600\\.\n\n${bv_usage}" LEAVES_NOTHING)
bv_cli_test(delay_past_an_int ARGS --snapshot-ui shot.png --delay 2200000 STATUS 2 OUTPUT "^$" TIMEOUT 60
  ERRORS "^The value of --delay, 2200000, is not a number of seconds from 0 to 3600\\.\n\n${bv_usage}" LEAVES_NOTHING)
bv_cli_test(delay_with_exponent SLOW ARGS --snapshot-ui shot.png --delay 1e-1 STATUS 0 MAKES shot.png LEAVES shot.png)
bv_cli_test(clock_not_a_number ARGS --render-test freeze.png --clock soon STATUS 2 OUTPUT "^$"
  ERRORS "^The value of --clock, soon, is not a number of seconds\\.\n\n${bv_usage}" LEAVES_NOTHING)
bv_cli_test(clock_infinite ARGS --render-test freeze.png --clock inf STATUS 2 OUTPUT "^$"
  ERRORS "^The value of --clock, inf, is not a number of seconds\\.\n\n${bv_usage}" LEAVES_NOTHING)
bv_cli_test(clock_with_exponent ARGS --render-test freeze.png --clock .5e1 STATUS 0 OUTPUT "^$" LEAVES freeze.png)

# The update check tells a feed it could not read from one offering nothing
# newer. Nothing listens on the discard port of this computer.
set(bv_no_store "UPDATE_DEFAULTS_SUITE=cli-test;XDG_CONFIG_HOME=${bv_cli_work}/no-store")
bv_cli_test(update_check_unreachable ARGS --update-check STATUS 1 OUTPUT "^$"
  ERRORS "^Couldn't read the update feed http://127\\.0\\.0\\.1:9/feed\\.json \\(Connection refused\\)\\.\n$"
  ENV UPDATE_FEED=http://127.0.0.1:9/feed.json no_proxy=127.0.0.1 ${bv_no_store})
bv_cli_test(update_check_no_address ARGS --update-check --force STATUS 1 OUTPUT "^$"
  ERRORS "^The update feed address in UPDATE_FEED, ftp://example\\.org/feed\\.json, is not an https address [^\n]*\\.\n$"
  ENV UPDATE_FEED=ftp://example.org/feed.json ${bv_no_store})
