bv_test(selftest_camera_stand_ins_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_stand_ins_test.cpp LINK bv_selftest GUI)
