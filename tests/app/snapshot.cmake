# The window on a real display: a snapshot of the sample project taken on the
# X11 platform under a virtual display, then looked at.
add_executable(check_snapshot ${CMAKE_CURRENT_LIST_DIR}/support/check_snapshot.cpp)
target_link_libraries(check_snapshot PRIVATE Qt6::Gui)
add_test(NAME window_snapshot_x11
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:brenvik-vell> -DCHECK=$<TARGET_FILE:check_snapshot>
          -DWORK=${CMAKE_BINARY_DIR}/test-tmp/window-snapshot -DPROJECT=${bv_sample_project} -DWITH_OPEN=ON
          -P ${CMAKE_CURRENT_LIST_DIR}/support/run_snapshot.cmake)
# The project named as the shell and the file manager name it, without --open.
add_test(NAME window_snapshot_x11_bare_path
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:brenvik-vell> -DCHECK=$<TARGET_FILE:check_snapshot>
          -DWORK=${CMAKE_BINARY_DIR}/test-tmp/window-snapshot-bare -DPROJECT=${bv_sample_project}
          -P ${CMAKE_CURRENT_LIST_DIR}/support/run_snapshot.cmake)
set_tests_properties(window_snapshot_x11 window_snapshot_x11_bare_path PROPERTIES FIXTURES_REQUIRED sample_project)
bv_labels(window slow TESTS window_snapshot_x11 window_snapshot_x11_bare_path)
