# `cmake --install` into a fresh prefix, as a user installs the program: the
# program runs from there, the desktop accepts its desktop file, the icon is
# there at every size, and project files have their type.
add_test(NAME install_into_prefix
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/test-tmp/install
          -P ${CMAKE_CURRENT_LIST_DIR}/support/run_install.cmake)
bv_labels(cli TESTS install_into_prefix)
