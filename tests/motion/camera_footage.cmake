# Paints a few seconds of 1080p footage once, encodes it several ways and
# follows the camera through each encode with several seeds.
bv_test(motion_camera_footage_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_footage_test.cpp LINK bv_motion bv_selftest GUI MEDIA SLOW CameraFootage.DrawingsStayOnTheGrassOnEveryEncodeWhateverTheRandomSamples)
