# The live window on the real X11 platform under a virtual display of 1920 by
# 1200 pixels at a scale of 2 (a screen of 960 by 600 points), where the
# window system's own activation, key routing and screen size take part. The
# whole suite runs as one test under one display.
add_executable(app_window_x11_test ${CMAKE_CURRENT_LIST_DIR}/window_x11_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp ${PROJECT_SOURCE_DIR}/tests/support/gui_main.cpp)
target_compile_definitions(app_window_x11_test PRIVATE BV_TEST_WIDGETS=1)
target_include_directories(app_window_x11_test PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(app_window_x11_test PRIVATE bv_app Qt6::Test Qt6::Widgets GTest::gtest GTest::gmock)
find_program(XVFB_RUN xvfb-run REQUIRED)
add_test(NAME app_window_x11
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2
          "${XVFB_RUN}" -a -s "-screen 0 1920x1200x24" $<TARGET_FILE:app_window_x11_test>)
set_tests_properties(app_window_x11 PROPERTIES TIMEOUT 300 ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
bv_labels(window slow TESTS app_window_x11)
