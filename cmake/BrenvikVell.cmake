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
# One GoogleTest binary, registered with ctest as one test a suite: a suite's
# quick tests share a process, and each test named after SLOW (over a second
# each) is a ctest test of its own, labelled slow as well; `ctest -LE slow` is
# the quick subset. GUI binaries get a main() that makes a QGuiApplication on
# the offscreen platform first. Every test gets one label for what it needs:
# window (WIDGETS: drives real widgets), media (MEDIA: makes or decodes clips
# and sound through FFmpeg) or unit.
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
  # The suites are read from the program when ctest starts and it is newer
  # than their list, as gtest_discover_tests' PRE_TEST mode does. Without
  # BV_TEST_TMP the tests fall back to fixed folders in /tmp, shared with every
  # other build tree's test run on the machine.
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(script ${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake)
  set(exe $<TARGET_FILE:${name}>)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${list}]==] OR
     NOT [==[${list}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${list}]==] IS_NEWER_THAN [==[${script}]==] OR
     NOT [==[${list}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${script}]==])
    bv_write_suites([==[${exe}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${list}]==] ${name}_TESTS ${kind}
      [==[BV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp]==] [==[QT_QPA_PLATFORM=set:offscreen]==] ${ARG_SLOW})
  endif()
  include([==[${list}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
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
