bv_test(app_update_check_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_check_test.cpp LINK bv_app Qt6::Network Qt6::Test GUI
  SLOW
    UpdateCheckTest.AFeedThatDripsEndsAtTheDeadline
    UpdateCheckTest.CommandLinePrintsUpdateOrNoneOrWhyTheFeedCouldNotBeRead)
target_compile_definitions(app_update_check_test PRIVATE BV_PROGRAM="$<TARGET_FILE:brenvik-vell>")
add_dependencies(app_update_check_test brenvik-vell)
