bv_test(camera_path_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_path_test.cpp LINK bv_motion)
