bv_test(views_look_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/look_test.cpp
  LINK bv_views Qt6::Test
  WIDGETS)

bv_test(views_file_panels_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/file_panels_test.cpp
  LINK bv_views Qt6::Test
  WIDGETS)
