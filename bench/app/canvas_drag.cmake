bv_bench(app_canvas_drag_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_drag_bench.cpp ${PROJECT_SOURCE_DIR}/bench/support/grainy_clip.cpp
  LINK bv_app bv_selftest Qt6::Test WIDGETS)
