bv_test(app_signals_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/signals_test.cpp LINK bv_model bv_platform MEDIA)
target_compile_definitions(app_signals_test PRIVATE BV_PROGRAM="$<TARGET_FILE:brenvik-vell>")
add_dependencies(app_signals_test brenvik-vell)
