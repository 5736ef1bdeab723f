# Runs the UI self-test in the live window on the offscreen platform.
#   EXE     the program
#   WORK    a scratch folder, emptied first
#   CHECKS  the number of checks the self-test has: every line must be a PASS
#           or an information line, and a run that prints fewer PASS lines
#           lost checks on the way
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${EXE}" --ui-test ui
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
# A ";" in a sentence would cut it in two as a CMake list item.
string(REPLACE ";" "<semicolon>" safe "${out}")
string(REGEX MATCHALL "[^\n]+" lines "${safe}")
set(passes 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^PASS  ")
    math(EXPR passes "${passes} + 1")
  elseif(line MATCHES "^FAIL  ")
    message(FATAL_ERROR "a check failed: ${line}\n${err}")
  elseif(NOT line MATCHES "^      ")
    message(FATAL_ERROR "not a check line: ${line}\n${err}")
  endif()
endforeach()
if(passes LESS CHECKS)
  message(FATAL_ERROR "${passes} checks were printed of the ${CHECKS} the self-test has\n${err}")
endif()
# The exit status must tell the same as the lines.
if(NOT status EQUAL 0)
  message(FATAL_ERROR "every check passed but the exit status is ${status}")
endif()
if(NOT EXISTS "${WORK}/ui/ui-sample.mp4" OR NOT EXISTS "${WORK}/ui/ui.bvell")
  message(FATAL_ERROR "the sample clip and the saved project were not left in the folder")
endif()
