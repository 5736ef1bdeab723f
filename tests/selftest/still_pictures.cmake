bv_test(selftest_still_pictures_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/still_pictures_test.cpp LINK bv_selftest GUI)
