# What the screen shows when the preview stops, when it arrives at a freeze,
# and when a project opens at launch, read from a virtual display managed by
# openbox, by a thread of the test with a connection of its own. Each case
# runs in a process of its own, so that the launch is a first one, and alone,
# as the arrival is judged by the clock.
add_executable(app_preview_picture_test ${CMAKE_CURRENT_LIST_DIR}/preview_picture_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/screen_watch.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp ${PROJECT_SOURCE_DIR}/tests/support/gui_main.cpp)
target_compile_definitions(app_preview_picture_test PRIVATE BV_TEST_WIDGETS=1)
target_include_directories(app_preview_picture_test PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
find_package(X11 REQUIRED)
target_link_libraries(app_preview_picture_test PRIVATE bv_app Qt6::Test Qt6::Widgets GTest::gtest GTest::gmock X11::X11)
find_program(XVFB_RUN xvfb-run REQUIRED)
find_program(OPENBOX openbox REQUIRED)
foreach(case IN ITEMS AStopShowsTheFrameItStoppedOnAtOnce TheFreezesFrameComesOnTime
                     AProjectOpenedAtLaunchShowsItsPictureBeforeItsDrawings)
  add_test(NAME app_preview_picture.${case}
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=PULSE_SERVER QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2
            "${XVFB_RUN}" -a -s "-screen 0 1920x1200x24" sh ${PROJECT_SOURCE_DIR}/tests/support/under_window_manager.sh
            $<TARGET_FILE:app_preview_picture_test> --gtest_filter=LivePicture.${case})
  set_tests_properties(app_preview_picture.${case} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
    ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  bv_labels(window slow TESTS app_preview_picture.${case})
endforeach()
