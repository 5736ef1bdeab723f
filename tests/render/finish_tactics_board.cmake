bv_test(render_board_inset_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_inset_test.cpp LINK bv_render GUI)
