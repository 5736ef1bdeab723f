if(TARGET bv_uitest)
  bv_test(selftest_ui_runner_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/ui_runner_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
    LINK bv_uitest
    WIDGETS
    SLOW UIScriptRunner.SettingsPictureOnlyForASnapshot)
endif()
