bv_bench(export_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp
  LINK bv_export Qt6::Gui GUI)
