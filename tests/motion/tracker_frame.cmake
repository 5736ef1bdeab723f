bv_test(tracker_frame_test SOURCES ${PROJECT_SOURCE_DIR}/tests/motion/tracker_frame_test.cpp LINK bv_motion)
