bv_bench(views_canvas_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_bench.cpp LINK bv_views bv_selftest WIDGETS)
