bv_bench(app_window_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp LINK bv_app WIDGETS)
