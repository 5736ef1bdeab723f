# Each row of the table makes its own clip of two or three seconds of compressed
# 1080p; ctest runs the rows side by side.
bv_test(motion_crossing_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crossing_test.cpp LINK bv_motion bv_selftest GUI MEDIA)
# Every row takes seconds: all of them are slow. The rows are named by the
# table at run time, so they are labelled once their list is read.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/motion_crossing_test_slow.cmake
     "foreach(test IN LISTS motion_crossing_test_TESTS)\n"
     "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"media;slow\")\n"
     "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/motion_crossing_test_slow.cmake)
