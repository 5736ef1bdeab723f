# Until the process entry starts the UI self-test in the main window, the
# whole run goes through a window laid out like it; the command-line test of
# tests/app takes over once the entry is there.
if(TARGET bv_uitest AND NOT EXISTS ${PROJECT_SOURCE_DIR}/src/app/window_run.cpp)
  bv_test(selftest_ui_window_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/ui_window_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
    LINK bv_uitest
    WIDGETS)
  target_compile_definitions(selftest_ui_window_test PRIVATE BV_UI_TEST_CHECKS=${bv_ui_test_checks})
endif()
