bv_bench(render_grass_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/grass_bench.cpp LINK bv_render Qt6::Gui)
