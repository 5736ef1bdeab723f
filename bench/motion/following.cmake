bv_bench(motion_following_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/following_bench.cpp LINK bv_motion bv_selftest GUI)
