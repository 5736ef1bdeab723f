bv_test(composition_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/composition_test.cpp LINK bv_editor)
