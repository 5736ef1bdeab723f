bv_bench(selftest_sample_media_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_media_bench.cpp LINK bv_selftest Qt6::Gui GUI)
