# The table's rows, and the frames a decoder spoils, are painted in memory
# and followed as a clip's pictures are, about half a second each: all of them are
# slow. A few rows are followed
# through their own clip of two or three seconds of compressed 1080p, some
# twenty seconds each. The rows are named by the table at run time, so they
# are labelled once their list is read; ctest runs them side by side.
bv_test(motion_crossing_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crossing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/spoilt_frames_test.cpp LINK bv_motion bv_selftest GUI)
bv_test(motion_crossing_clips_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crossing_clips_test.cpp LINK bv_motion bv_selftest GUI MEDIA)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/motion_crossing_test_slow.cmake
     "foreach(test IN LISTS motion_crossing_test_TESTS)\n"
     "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"unit;slow\")\n"
     "endforeach()\n"
     "foreach(test IN LISTS motion_crossing_clips_test_TESTS)\n"
     "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"media;slow\")\n"
     "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/motion_crossing_test_slow.cmake)
