bv_test(render_board_inset_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_inset_test.cpp LINK bv_render GUI)
bv_test(render_finish_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/finish_test.cpp LINK bv_render GUI)
bv_test(render_tactics_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tactics_test.cpp LINK bv_render GUI)
