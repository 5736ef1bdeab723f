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

# bv_test(<name> SOURCES ... [LINK ...] [GUI | WIDGETS] [MEDIA] [SLOW Suite.Test ...])
# One GoogleTest binary registered with ctest test by test. GUI binaries get a
# main() that makes a QGuiApplication on the offscreen platform first.
# Every test gets one label for what it needs: window (WIDGETS: drives real
# widgets), media (MEDIA: makes or decodes clips and sound through FFmpeg) or
# unit. The tests named after SLOW (over a second each) are labelled slow as
# well; `ctest -LE slow` is the quick subset.
function(bv_test name)
  cmake_parse_arguments(ARG "GUI;WIDGETS;MEDIA" "" "SOURCES;LINK;SLOW" ${ARGN})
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
  if(ARG_WIDGETS)
    set(kind window)
  elseif(ARG_MEDIA)
    set(kind media)
  else()
    set(kind unit)
  endif()
  include(GoogleTest)
  # Each property value must be a single list item: gtest_discover_tests
  # splits a value at ";", and the rest would be lost. Without BV_TEST_TMP the
  # tests fall back to fixed folders in /tmp, shared with every other build
  # tree's test run on the machine.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      LABELS ${kind}
      ENVIRONMENT "BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
      ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  if(ARG_SLOW)
    # Two labels cannot pass through gtest_discover_tests (see above); this
    # file runs after its list of tests is read. A name that is no longer a
    # test fails as a test of its own rather than going unnoticed.
    set(script "")
    foreach(test IN LISTS ARG_SLOW)
      # The list gtest_discover_tests leaves in ${name}_TESTS.
      string(APPEND script "list(FIND ${name}_TESTS [==[${test}]==] found)\n"
                           "if(found GREATER -1)\n"
                           "  set_tests_properties([==[${test}]==] PROPERTIES LABELS \"${kind};slow\")\n"
                           "else()\n"
                           "  add_test([==[${name}: the slow test ${test} is gone]==] \"${CMAKE_COMMAND}\" -E false)\n"
                           "endif()\n")
    endforeach()
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow.cmake "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow.cmake)
  endif()
endfunction()

# bv_labels(<label>... TESTS <name>...)
# Labels tests added with add_test: cli (runs the program as a user starts it),
# window, media, unit, and slow for those over a second.
function(bv_labels)
  cmake_parse_arguments(ARG "" "" "TESTS" ${ARGN})
  set_property(TEST ${ARG_TESTS} APPEND PROPERTY LABELS ${ARG_UNPARSED_ARGUMENTS})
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
