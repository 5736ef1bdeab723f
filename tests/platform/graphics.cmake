bv_test(graphics_context_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics_context_test.cpp LINK bv_platform GUI)
