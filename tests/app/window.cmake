bv_test(app_window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp LINK bv_app Qt6::Test Qt6::Xml WIDGETS
  SLOW
    WindowTest.ACancelAsAJobEndsIsSaidAsTheDiskHoldsIt
    WindowTest.AnUnreadableSettingsFileIsSetAsideAndSaidSo
    WindowTest.AProjectOpenedWithoutWhatCouldntBeReadSaysSoUntilAnswered
    WindowTest.OnlyATacticsViewOnTheScreenTakesTheClickBackToThePicture
    WindowTest.TheEditMenuFollowsTheCanvasRulesAndItsKeysObeyThem
    WindowTest.ControlsOfTheSidePanelStayWhereTheyAreWhileAFollowJobStarts
    WindowTest.TheTacticsViewShowsTheFollowedPathOnTheBoardAndSaysWhenTheFreezeGrows
    WindowTest.OpeningAndExportingADamagedClipSayWhatFallsShort)
target_compile_definitions(app_window_test PRIVATE BV_TEST_GUARDED=1)
