# Runs the UI self-test in the live window on the offscreen platform.
#   EXE     the program
#   WORK    a scratch folder, emptied first
#   KNOWN   "|"-separated starts of check sentences that are known to fail
#           for a fault outside the UI self-test; their FAIL lines are shown
#           and let through, every other line must be a PASS or an
#           information line
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${EXE}" --ui-test ui
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
string(REPLACE "|" ";" known "${KNOWN}")
# A ";" in a sentence would cut it in two as a CMake list item.
string(REPLACE ";" "<semicolon>" safe "${out}")
string(REGEX MATCHALL "[^\n]+" lines "${safe}")
set(passes 0)
set(failures 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^PASS  ")
    math(EXPR passes "${passes} + 1")
  elseif(line MATCHES "^FAIL  ")
    set(allowed OFF)
    foreach(start IN LISTS known)
      string(LENGTH "FAIL  ${start}" length)
      string(SUBSTRING "${line}" 0 ${length} head)
      if(head STREQUAL "FAIL  ${start}")
        set(allowed ON)
      endif()
    endforeach()
    if(NOT allowed)
      message(FATAL_ERROR "a check failed: ${line}\n${err}")
    endif()
    message(WARNING "known failure: ${line}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT line MATCHES "^      ")
    message(FATAL_ERROR "not a check line: ${line}\n${err}")
  endif()
endforeach()
if(passes EQUAL 0)
  message(FATAL_ERROR "no check was printed\n${err}")
endif()
# The exit status must tell the same as the lines.
if(failures EQUAL 0 AND NOT status EQUAL 0)
  message(FATAL_ERROR "every check passed but the exit status is ${status}")
endif()
if(failures GREATER 0 AND NOT status EQUAL 1)
  message(FATAL_ERROR "checks failed but the exit status is ${status}")
endif()
if(NOT EXISTS "${WORK}/ui/ui-sample.mp4" OR NOT EXISTS "${WORK}/ui/ui.bvell")
  message(FATAL_ERROR "the sample clip and the saved project were not left in the folder")
endif()
