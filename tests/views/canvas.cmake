bv_test(views_canvas_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/canvas_tools_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_drag_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_fields_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_region_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timeline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
  LINK bv_views Qt6::Test
  WIDGETS
  SLOW
    CanvasRegion.RepaintingWhatChangedMatchesAWholePainting)
