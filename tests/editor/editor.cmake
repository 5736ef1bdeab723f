bv_test(editor_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/editor_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_edit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_frames_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_preview_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/clip_maker.cpp
  LINK bv_editor
  GUI MEDIA
  SLOW
    EditorFrames.UnusualClipsOpenOnTheirFirstPictureAtTheirShape
    EditorFrames.StartsStopsAndSeeksOnAWholeAndACutClipShowTheirFrames
    EditorPreview.StartsFromTheCurrentFrameOrFromTheTopNearTheEnd
    VideoPlayer.PreviewHoldsAndRunsToTheEnd)
