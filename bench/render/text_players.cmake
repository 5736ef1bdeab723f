bv_bench(render_text_players_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_players_bench.cpp LINK bv_render Qt6::Gui GUI)
