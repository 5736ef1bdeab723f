bv_test(editor_jobs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/editor_jobs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
  LINK bv_editor bv_selftest
  GUI MEDIA
  SLOW EditorJobs.AFollowJobWritesTracksAsOneUndoStep EditorJobs.AStayOnPitchJobThatFindsTheCameraSaysForHowLong)
