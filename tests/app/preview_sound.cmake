# The preview heard in the live window on the real X11 platform under a
# virtual display, through a sound server the test starts with a null sink
# and records. The minute-long play is a test of its own. Each runs alone:
# they judge sound and picture by the clock, which a suite filling every
# processor beside them skews past what a coach's machine ever shows.
add_executable(app_preview_sound_test ${CMAKE_CURRENT_LIST_DIR}/preview_sound_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp ${PROJECT_SOURCE_DIR}/tests/support/gui_main.cpp)
target_compile_definitions(app_preview_sound_test PRIVATE BV_TEST_WIDGETS=1)
target_include_directories(app_preview_sound_test PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(app_preview_sound_test PRIVATE bv_app bv_platform Qt6::Test Qt6::Widgets GTest::gtest GTest::gmock)
find_program(XVFB_RUN xvfb-run REQUIRED)
foreach(case IN ITEMS SoundStopsForTheHoldAndGoesOnWithThePicture PictureWaitsWhileTheSoundStandsStill
                     SlowInSlowsTheSoundWithThePicture
                     SoundAndPictureStayTogetherForAMinute SpaceKeepsThePictureAndTheHoldStartsOnThePausesOwnFrame
                     TheSoundStopsAtThePauseWhenTheMainThreadIsLate EndsAtTheClipsEndWhateverTheSoundDoes
                     PictureFollowsTheSoundHeardAtTheProgramsOwnLatency
                     TheClockWaitsForTheFirstSoundAndThenNeverStandsStill ThePicturePlaysFromWhereSpaceWasPressed)
  add_test(NAME app_preview_sound.${case}
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=PULSE_SERVER QT_QPA_PLATFORM=xcb
            "${XVFB_RUN}" -a -s "-screen 0 1920x1200x24" $<TARGET_FILE:app_preview_sound_test>
            --gtest_filter=HeardPreview.${case})
  set_tests_properties(app_preview_sound.${case} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
    ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  bv_labels(window slow TESTS app_preview_sound.${case})
endforeach()
# Space on a camera's clip, judged in the live window under a window manager
# as a coach has it.
add_test(NAME app_preview_sound.SpaceMovesACamerasPictureAtOnceWithItsSound
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=PULSE_SERVER QT_QPA_PLATFORM=xcb
          "${XVFB_RUN}" -a -s "-screen 0 1920x1200x24" sh ${PROJECT_SOURCE_DIR}/tests/support/under_window_manager.sh
          $<TARGET_FILE:app_preview_sound_test> --gtest_filter=HeardPreview.SpaceMovesACamerasPictureAtOnceWithItsSound)
set_tests_properties(app_preview_sound.SpaceMovesACamerasPictureAtOnceWithItsSound PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
  ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
bv_labels(window slow TESTS app_preview_sound.SpaceMovesACamerasPictureAtOnceWithItsSound)
