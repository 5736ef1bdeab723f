bv_bench(render_finish_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/finish_bench.cpp LINK bv_render Qt6::Gui GUI)
