bv_test(export_timeline_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline_test.cpp LINK bv_export)
bv_test(exporter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exporter_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp
  LINK bv_export GUI MEDIA
  SLOW
    Export.ABusyPauseShowsItsLastDrawingBeforeTheClipMovesOn
    Export.AFullDiskWhileAddingTheSoundSaysWhy
    Export.AGrainyClipKeepsToItsAverageBitRate
    Export.AviClipsFreezeTheirOwnFramesAndLastAsLongAsTheirSound
    Export.AHeaderClaimingDaysDoesNotLengthenTheClip
    Export.ATargetIsReplacedAsASaveReplacesIt
    Export.DamagedAndCutShortClipsAreExportedWhole
    Export.DamagedSoundFramesAreSkippedWithSilence
    Export.FrameAfterAHoldCarriesWhatFollowsThePause
    Export.PausesFreezeOnTheirFrames
    Export.UnevenlySpacedFramesFreezeThePictureTheEditorShows)
bv_test(export_all_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_all_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp
  LINK bv_export GUI MEDIA
  SLOW
    ExportAll.AStopBeforeTheRenameLeavesTheDiskAsItWasAndAfterItIsTooLate
    WorkFolders.TheNextSendOrExportRemovesWhatAKilledOneLeft)
