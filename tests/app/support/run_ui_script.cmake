# Starts the window with a sample project, runs a script on it before the
# snapshot and checks that the window picture and the Settings picture exist.
#   EXE      the program
#   WORK     a scratch folder, emptied first
#   PROJECT  the sample project's file, made by --make-sample-project
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(NOT EXISTS "${PROJECT}")
  message(FATAL_ERROR "there is no sample project at ${PROJECT}")
endif()
execute_process(COMMAND "${EXE}" --open "${PROJECT}" --snapshot-ui shot.png --delay 1
    --script "seek=2;select=1;tab=drawings;scroll=200;settings"
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, expected 0")
endif()
foreach(picture shot.png shot.png.settings.png)
  if(NOT EXISTS "${WORK}/${picture}")
    message(FATAL_ERROR "${picture} was not written")
  endif()
endforeach()
