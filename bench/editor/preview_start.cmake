bv_bench(editor_preview_start_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/preview_start_bench.cpp
    ${PROJECT_SOURCE_DIR}/bench/support/grainy_clip.cpp
  LINK bv_editor bv_selftest Qt6::Gui)
