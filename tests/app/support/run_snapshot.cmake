# Takes a snapshot of the window with the sample project open, on the real X11
# platform under a virtual display, and checks the picture. The delay leaves a
# loaded machine time to open the clip before the picture is taken.
#   EXE      the program
#   CHECK    the snapshot checker
#   WORK     a scratch folder, emptied first
#   OPEN     how the project is named, words separated by "|" (the shell's
#            bare path unless given)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${EXE}" --make-sample-project proj WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sample project was not made: ${out}${err}")
endif()
if(NOT DEFINED OPEN)
  set(OPEN proj/sample.bvell)
endif()
string(REPLACE "|" ";" open "${OPEN}")
find_program(XVFB_RUN xvfb-run REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM --unset=DISPLAY --unset=WAYLAND_DISPLAY
    "${XVFB_RUN}" -a -s "-screen 0 1600x1000x24" "${EXE}" ${open} --snapshot-ui shot.png --delay 8
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the windowed run ended with ${status}")
endif()
if(NOT EXISTS "${WORK}/shot.png")
  message(FATAL_ERROR "no snapshot was written")
endif()
execute_process(COMMAND "${CHECK}" "${WORK}/shot.png" RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${out}")
endif()
