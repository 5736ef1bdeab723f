# Each row of the table makes its own clip of two or three seconds of compressed
# 1080p; ctest runs the rows side by side.
bv_test(motion_crossing_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crossing_test.cpp LINK bv_motion bv_selftest GUI MEDIA)
