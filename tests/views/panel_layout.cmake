# The side panel's layout, at 1× and again as a whole at 2×: text is measured
# and hinted differently at each scale.
bv_test(panel_layout_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/panel_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
  LINK bv_views
  WIDGETS
  SLOW PanelLayout.EveryRowShowsWholeInsideTheColumnAtAnyHeight)
add_test(NAME PanelLayoutAt2x COMMAND panel_layout_test)
set_tests_properties(PanelLayoutAt2x PROPERTIES
  ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;QT_SCALE_FACTOR=2"
  ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
bv_labels(window slow TESTS PanelLayoutAt2x)
