bv_bench(views_canvas_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_bench.cpp ${PROJECT_SOURCE_DIR}/bench/support/grainy_clip.cpp
  LINK bv_views bv_selftest WIDGETS)
