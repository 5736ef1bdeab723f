bv_test(render_layer_plan_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layer_plan_test.cpp LINK bv_render)
