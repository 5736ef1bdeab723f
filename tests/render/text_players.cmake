bv_test(render_grass_mask_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/grass_mask_test.cpp LINK bv_render GUI)
