bv_test(graphics_limits_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics_limits_test.cpp LINK bv_platform GUI)
