bv_test(selftest_sample_match_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_match_test.cpp LINK bv_selftest GUI)
