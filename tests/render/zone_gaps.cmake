bv_test(render_zone_gaps_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/zone_gaps_test.cpp LINK bv_render GUI)
