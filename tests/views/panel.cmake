bv_test(panel_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/panel_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawing_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inspector_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inspector_actions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/panel_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zone_shape_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pitch_map_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
  LINK bv_views Qt6::Test
  WIDGETS)
