bv_test(selftest_ui_script_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_script_test.cpp LINK bv_selftest)
