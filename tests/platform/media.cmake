set(_media_tests ${PROJECT_SOURCE_DIR}/tests)
bv_test(media_test
  SOURCES ${_media_tests}/platform/media_info_test.cpp ${_media_tests}/platform/media_reader_test.cpp
          ${_media_tests}/platform/media_writer_test.cpp ${_media_tests}/platform/media_audio_test.cpp
          ${_media_tests}/platform/media_clips_test.cpp ${_media_tests}/platform/media_convert_test.cpp
          ${_media_tests}/support/clip_maker.cpp
  LINK bv_platform GUI MEDIA
  SLOW
    MediaClips.AviTimesBetweenFramesGiveTheFrameShownThen
    MediaClips.HowFarAClipCutShortCanBeReadIsKnownWhenItOpens
    MediaClips.NonSquarePixelsAreDeliveredAtTheirDisplayShape
    MediaOddWidths.ReaderAndExtractorDecodeEveryWidth
    MediaProbe.RotationIsApplied
    MediaWriter.DecodedFramesGoInAsTheyAreOnlyWhenTheyMatch)
