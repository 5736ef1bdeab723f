# Each crossing makes its own two-second clip of compressed 1080p.
bv_test(motion_crossing_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crossing_test.cpp LINK bv_motion bv_selftest GUI MEDIA)
