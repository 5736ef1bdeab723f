bv_bench(long_match_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/long_match_bench.cpp LINK bv_export Qt6::Gui)
