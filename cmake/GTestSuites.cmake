# Registers a GoogleTest program with ctest suite by suite; included by ctest
# when the program is newer than its list (see bv_test).
#
# Each test process starts Qt, fontconfig and the first painting afresh, which
# costs more than most tests: one process a suite runs its quick tests
# together. A test named as slow is a ctest test of its own, so that the slow
# ones spread over the cores and `-LE slow` leaves out only them. A suite
# passes when its tests pass or skip (each says why in its output); a test of
# its own that skips is reported as skipped.
include_guard(GLOBAL)

# bv_write_suites(<program> <working dir> <ctest file> <list variable> <kind>
#                 <environment> <environment modification> <slow tests...>)
function(bv_write_suites exe dir file list_var kind env env_mod)
  set(slow ${ARGN})
  execute_process(COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${dir}" TIMEOUT 60
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${exe} could not list its tests (${status}):\n${out}${err}")
  endif()
  # "Suite.  # TypeParam = …" starts a suite, "  Test  # GetParam() = …" is one of its tests.
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(tests_${suite})
    elseif(line MATCHES "^  ([^ ]+)")
      list(APPEND tests_${suite} "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(props "WORKING_DIRECTORY [==[${dir}]==] ENVIRONMENT [==[${env}]==] ENVIRONMENT_MODIFICATION [==[${env_mod}]==]")
  set(script "")
  set(names)
  foreach(suite IN LISTS suites)
    set(quick)
    set(own)
    foreach(test IN LISTS tests_${suite})
      # list(FIND) rather than IN_LIST: ctest reads this without the project's policies.
      list(FIND slow "${test}" found)
      if(found GREATER -1)
        list(APPEND own "${test}")
      else()
        list(APPEND quick "${test}")
      endif()
    endforeach()
    if(quick)
      set(filter "${suite}.*")
      if(own)
        list(JOIN own ":" left_out)
        string(APPEND filter "-${left_out}")
      endif()
      string(APPEND script "add_test([==[${suite}]==] [==[${exe}]==] [==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n"
                           "set_tests_properties([==[${suite}]==] PROPERTIES LABELS ${kind} ${props})\n")
      list(APPEND names "${suite}")
    endif()
    foreach(test IN LISTS own)
      string(APPEND script "add_test([==[${test}]==] [==[${exe}]==] [==[--gtest_filter=${test}]==] --gtest_also_run_disabled_tests)\n"
                           "set_tests_properties([==[${test}]==] PROPERTIES LABELS \"${kind};slow\" ${props}\n"
                           "  SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
      list(APPEND names "${test}")
      list(REMOVE_ITEM slow "${test}")
    endforeach()
  endforeach()
  # A name that is no longer a test fails as a test of its own rather than
  # going unnoticed.
  get_filename_component(program "${exe}" NAME)
  foreach(test IN LISTS slow)
    string(APPEND script "add_test([==[${program}: the slow test ${test} is gone]==] \"${CMAKE_COMMAND}\" -E false)\n")
  endforeach()
  string(APPEND script "set(${list_var} [==[${names}]==])\n")
  file(WRITE "${file}" "${script}")
endfunction()
