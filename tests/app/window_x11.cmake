# The live window on the real X11 platform under a virtual display of 1920 by
# 1200 pixels at a scale of 2 (a screen of 960 by 600 points), managed by
# openbox, where the window system's own activation, key routing, screen size
# and the window manager's frames take part. The whole suite runs as one test
# under one display of its own.
add_executable(app_window_x11_test ${CMAKE_CURRENT_LIST_DIR}/window_x11_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp ${PROJECT_SOURCE_DIR}/tests/support/gui_main.cpp)
target_compile_definitions(app_window_x11_test PRIVATE BV_TEST_WIDGETS=1)
target_include_directories(app_window_x11_test PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(app_window_x11_test PRIVATE bv_app Qt6::Test Qt6::Widgets GTest::gtest GTest::gmock)
find_program(XVFB_RUN xvfb-run REQUIRED)
find_program(OPENBOX openbox REQUIRED)
find_program(XPROP xprop REQUIRED)
# Keys typed through the window system, to whichever window has the keyboard there.
find_program(XDOTOOL xdotool REQUIRED)
# The frame's place is tried at a scale of 1, where the window does not fill
# the screen and can be put anywhere.
foreach(run IN ITEMS "app_window_x11|2|-LiveWindow.TheFrameComesBack*" "app_window_x11_frame|1|LiveWindow.TheFrameComesBack*")
  string(REPLACE "|" ";" run "${run}")
  list(GET run 0 name)
  list(GET run 1 scale)
  list(GET run 2 filter)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=${scale}
            "${XVFB_RUN}" -a -s "-screen 0 1920x1200x24" sh ${PROJECT_SOURCE_DIR}/tests/support/under_window_manager.sh
            $<TARGET_FILE:app_window_x11_test> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endforeach()
bv_labels(window slow TESTS app_window_x11 app_window_x11_frame)
