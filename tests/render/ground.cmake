bv_test(render_ground_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_test.cpp ${CMAKE_CURRENT_LIST_DIR}/schedule_test.cpp ${CMAKE_CURRENT_LIST_DIR}/polyline_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ground_shapes_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ground_paint_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/compositor_test.cpp ${CMAKE_CURRENT_LIST_DIR}/changed_area_test.cpp
  LINK bv_render GUI
  SLOW
    Compositor.AHeldFreezePaintedAgainIsTheSameAsAFreshPainting)
bv_test(render_hostile_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostile_values_test.cpp LINK bv_render GUI SLOW HostileValues.AnyStoredNumberPaintsInNormalTime)
