# Makes a few seconds of compressed 1080p footage once, then follows the camera through it.
bv_test(motion_camera_footage_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_footage_test.cpp LINK bv_motion bv_selftest GUI MEDIA SLOW CameraFootage.DrawingsStayOnTheGrassWhateverTheRandomSamples)
