bv_test(render_grass_mask_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/grass_mask_test.cpp LINK bv_render GUI)
bv_test(render_silhouette_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/silhouette_test.cpp LINK bv_render GUI)
bv_test(render_fonts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonts_test.cpp LINK bv_platform GUI)
bv_test(render_labels_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/labels_test.cpp LINK bv_render GUI)
