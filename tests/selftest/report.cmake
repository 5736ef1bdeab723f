bv_test(selftest_report_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_test.cpp LINK bv_selftest)
