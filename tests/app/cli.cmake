# The program's tool runs, as a user starts them: the self-tests that check
# pictures must pass every check, the still pictures must be written or fail
# aloud, and an option without its value starts no tool run.
set(bv_cli_work ${CMAKE_BINARY_DIR}/test-tmp/cli)

function(bv_cli_test name)
  cmake_parse_arguments(ARG "ALL_PASS" "STATUS;OUTPUT;ERRORS;MAKES" "ARGS" ${ARGN})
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
  if(ARG_ALL_PASS)
    list(APPEND defs -DALL_PASS=ON)
  endif()
  add_test(NAME cli_${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_LIST_DIR}/support/run_tool.cmake)
  # Without XDG_RUNTIME_DIR (root, containers) Qt has its say on standard
  # error; a tool run prints only its own lines.
  set_tests_properties(cli_${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=")
endfunction()

bv_cli_test(zone_test ARGS --zone-test zones.png STATUS 0 ALL_PASS MAKES zones.png)
bv_cli_test(tactics_test ARGS --tactics-test plans STATUS 0 ALL_PASS MAKES plans/tactics-3-plan.png)
bv_cli_test(render_test ARGS --render-test freeze.png --clock 0.5 STATUS 0 MAKES freeze.png)
bv_cli_test(render_test_unwritable ARGS --render-test no/such/folder/freeze.png STATUS 1
  OUTPUT "^✖ Couldn't write the picture no/such/folder/freeze.png.\n$")
bv_cli_test(option_without_value ARGS --style-test STATUS 1 ERRORS "^Brenvik Vell needs a display")
bv_cli_test(make_sample_unwritable ARGS --make-sample no/such/folder/s.mp4 STATUS 1
  OUTPUT "^✖ Couldn't write the sample clip no/such/folder/s.mp4 \\(No such file or directory\\).\n$")
bv_cli_test(make_sample_over_a_folder ARGS --make-sample . STATUS 1
  OUTPUT "^✖ Couldn't write the sample clip . \\(it is a folder\\).\n$")
bv_cli_test(misspelt_option ARGS --make-smaple s.mp4 STATUS 2 OUTPUT "^$"
  ERRORS "^There is no option --make-smaple.\n\nBrenvik Vell")
bv_cli_test(make_sample_project ARGS --make-sample-project proj STATUS 0
  OUTPUT "^✔ /[^\n]*/proj/sample.bvell\n$" MAKES proj/sample.mp4)
bv_cli_test(snapshot_ui ARGS --snapshot-ui shot.png --delay 0.2 STATUS 0 MAKES shot.png)
# The workflow self-tests make their own sample clips and export them.
bv_cli_test(finish_test ARGS --finish-test finish STATUS 0 ALL_PASS MAKES finish/export-frozen.png)
bv_cli_test(export_test ARGS --export-test export STATUS 0 ALL_PASS MAKES export/frame-after-late.png)
bv_cli_test(clips_test ARGS --clips-test clips STATUS 0 ALL_PASS MAKES clips/mixed-late.png)
bv_cli_test(send_test ARGS --send-test send STATUS 0 ALL_PASS MAKES send/hold.png)
