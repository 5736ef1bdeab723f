bv_bench(panel_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_bench.cpp
  LINK bv_views bv_selftest Qt6::Widgets)
