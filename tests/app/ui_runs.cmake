# The UI runs in the live window, on the offscreen platform, through the
# process entry's window options (in builds that have them).
if(NOT TARGET bv_uitest OR NOT EXISTS ${PROJECT_SOURCE_DIR}/src/app/window_run.cpp)
  return()
endif()

# The self-test must pass every check.
add_test(NAME cli_ui_test
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:brenvik-vell> -DWORK=${bv_cli_work}/ui_test
    -DCHECKS=${bv_ui_test_checks} -P ${CMAKE_CURRENT_LIST_DIR}/support/run_ui_test.cmake)
set_tests_properties(cli_ui_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)

# A snapshot after a script writes the window's picture and the Settings
# window's. The script's ";" cannot travel in a CMake list, so it has its own runner.
add_test(NAME cli_ui_script
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:brenvik-vell> -DWORK=${bv_cli_work}/ui_script
    -DPROJECT=${bv_sample_project} -P ${CMAKE_CURRENT_LIST_DIR}/support/run_ui_script.cmake)
set_tests_properties(cli_ui_script PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120
  FIXTURES_REQUIRED sample_project)
bv_labels(cli slow TESTS cli_ui_test cli_ui_script)
