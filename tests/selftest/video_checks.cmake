bv_test(selftest_video_checks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_checks_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
  LINK bv_selftest GUI MEDIA)
