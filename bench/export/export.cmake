bv_bench(export_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp ${PROJECT_SOURCE_DIR}/bench/support/grainy_clip.cpp
  LINK bv_export bv_selftest Qt6::Gui GUI)
