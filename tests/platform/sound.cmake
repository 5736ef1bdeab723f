bv_test(sound_reader_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/platform/sound_reader_test.cpp ${PROJECT_SOURCE_DIR}/tests/platform/stretch_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/gapped_sound.cpp
  LINK bv_platform GUI MEDIA)
