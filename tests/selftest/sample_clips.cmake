bv_test(selftest_sample_clips_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_clips_test.cpp LINK bv_selftest GUI MEDIA
  SLOW
    SampleClips.ClipWithSoundBeepsAtTheStartOfEverySecond
    SampleClips.SampleProjectOpensAsOneClipWithTheSampleFreeze)
