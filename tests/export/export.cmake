bv_test(export_timeline_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline_test.cpp LINK bv_export)
