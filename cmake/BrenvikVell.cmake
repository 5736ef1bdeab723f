# Helpers shared by the subsystem, test and benchmark folders.
include_guard(GLOBAL)

# bv_library(<name> SOURCES ... [LINK ...] [PRIVATE_LINK ...] [QOBJECT])
# Makes the static library bv_<name> with src/ as its include root, so code
# includes "model/project.h", "render/renderer.h" and so on.
function(bv_library name)
  cmake_parse_arguments(ARG "QOBJECT" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(bv_${name} STATIC ${ARG_SOURCES})
  target_include_directories(bv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(bv_${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  if(ARG_QOBJECT)
    set_target_properties(bv_${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# bv_test(<name> SOURCES ... [LINK ...] [GUI])
# One GoogleTest binary registered with ctest test by test. GUI binaries get a
# main() that makes a QGuiApplication on the offscreen platform first.
function(bv_test name)
  cmake_parse_arguments(ARG "GUI;WIDGETS" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_WIDGETS)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/gui_main.cpp)
    target_compile_definitions(${name} PRIVATE BV_TEST_WIDGETS=1)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  elseif(ARG_GUI)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/gui_main.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Gui)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock)
  include(GoogleTest)
  # Each property value must be a single list item: gtest_discover_tests
  # splits a value at ";", and the rest would be lost. Without BV_TEST_TMP the
  # tests fall back to fixed folders in /tmp, shared with every other build
  # tree's test run on the machine.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
      ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
endfunction()

# bv_bench(<name> SOURCES ... [LINK ...] [GUI])
# GUI programs get a main() that makes a QGuiApplication (WIDGETS ones a
# QApplication) on the offscreen platform first; the others bring their own main or use benchmark_main.
function(bv_bench name)
  cmake_parse_arguments(ARG "GUI;WIDGETS" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                             ${PROJECT_SOURCE_DIR}/bench)
  if(ARG_WIDGETS)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/support/gui_main.cpp)
    target_compile_definitions(${name} PRIVATE BV_BENCH_WIDGETS=1)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  elseif(ARG_GUI)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/support/gui_main.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Gui)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark)
endfunction()

# Adds every *.cmake file of the calling folder: several people can add suites
# to one subsystem without editing a shared list.
macro(bv_include_parts)
  file(GLOB _bv_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _bv_parts)
  foreach(_bv_part IN LISTS _bv_parts)
    include(${_bv_part})
  endforeach()
endmacro()
