bv_bench(render_tactics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tactics_bench.cpp LINK bv_render Qt6::Gui GUI)
