bv_test(motion_following_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/motion/player_finding_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/motion/follower_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/motion/camera_motion_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/motion/following_jobs_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp
  LINK bv_motion
  GUI MEDIA
  SLOW FollowingJobs.TheCameraIsFollowedFrameByFrameUpToTheCut)
