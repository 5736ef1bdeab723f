bv_test(graphics_context_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics_context_test.cpp LINK bv_platform GUI)
bv_test(paint_thread_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/paint_thread_test.cpp LINK bv_platform GUI)
