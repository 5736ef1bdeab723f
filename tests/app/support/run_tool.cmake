# Runs the program once as a tool run and checks what it did.
#   EXE          the program
#   WORDS        its words, separated by "|"
#   WORK         a scratch folder, emptied first
#   STATUS       the exit status it must end with
#   OUTPUT       a regular expression standard output must match (optional)
#   ERRORS       a regular expression standard error must match (optional)
#   ALL_PASS     when set: every output line is a PASS line, an information
#                line or the send test's "LIBRARY " notice
#   CHECKS       with ALL_PASS: the number of checks the self-test has; a run
#                that prints fewer PASS lines lost checks on the way
#   MAKES        a file (under WORK) that must exist afterwards (optional)
#   LEAVES       when defined: everything WORK holds afterwards, "|"-separated
#                (empty: nothing at all), hidden files included
#   TIMEOUT      seconds after which the program is ended and the test fails
#                (optional)
string(REPLACE "|" ";" words "${WORDS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(limit)
if(TIMEOUT)
  set(limit TIMEOUT ${TIMEOUT})
endif()
execute_process(COMMAND "${EXE}" ${words}
  WORKING_DIRECTORY "${WORK}" ${limit}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
if(DEFINED OUTPUT AND NOT out MATCHES "${OUTPUT}")
  message(FATAL_ERROR "output does not match ${OUTPUT}")
endif()
if(DEFINED ERRORS AND NOT err MATCHES "${ERRORS}")
  message(FATAL_ERROR "standard error does not match ${ERRORS}")
endif()
if(ALL_PASS)
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(passes 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^PASS  ")
      math(EXPR passes "${passes} + 1")
    elseif(NOT line MATCHES "^(      |LIBRARY )")
      message(FATAL_ERROR "not a passed check: ${line}")
    endif()
  endforeach()
  if(passes LESS CHECKS)
    message(FATAL_ERROR "${passes} checks were printed of the ${CHECKS} the self-test has")
  endif()
endif()
if(DEFINED MAKES AND NOT EXISTS "${WORK}/${MAKES}")
  message(FATAL_ERROR "${MAKES} was not written")
endif()
if(DEFINED LEAVES)
  string(REPLACE "|" ";" expected "${LEAVES}")
  file(GLOB left RELATIVE "${WORK}" LIST_DIRECTORIES true "${WORK}/*" "${WORK}/.*")
  list(SORT expected)
  list(SORT left)
  if(NOT left STREQUAL expected)
    message(FATAL_ERROR "the run left \"${left}\", expected \"${expected}\"")
  endif()
endif()
