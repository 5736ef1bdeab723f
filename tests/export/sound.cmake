bv_test(export_sound_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_sound_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/gapped_sound.cpp
  LINK bv_export GUI MEDIA
  SLOW ExportSound.EveryPieceOfSoundPlaysAtItsTimeStamp)
