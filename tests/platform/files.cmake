# The user's files: stored settings, the folders they live in, atomic writes
# and the hidden working files beside them.
bv_test(files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_store_test.cpp ${CMAKE_CURRENT_LIST_DIR}/working_files_test.cpp
  LINK bv_platform)
