bv_bench(render_renderer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderer_bench.cpp LINK bv_render Qt6::Gui GUI)
