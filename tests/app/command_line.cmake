bv_test(app_command_line_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp LINK bv_app)
target_compile_definitions(app_command_line_test PRIVATE BV_README="${PROJECT_SOURCE_DIR}/README.md")
