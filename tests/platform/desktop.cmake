# What stands in for the desktop's services: its recent-files list and the
# hand-over of files opened from the file manager to the running window.
bv_test(recent_documents_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/recent_documents_test.cpp
  LINK bv_platform Qt6::Xml)
bv_test(file_handover_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_handover_test.cpp
  LINK bv_platform Qt6::Network Qt6::Test GUI)
