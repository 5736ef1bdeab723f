# Takes a snapshot of the window with the sample project open, on the real X11
# platform under a virtual display, and checks the picture. The delay leaves a
# loaded machine time to open the clip before the picture is taken.
#   EXE        the program
#   CHECK      the snapshot checker
#   WORK       a scratch folder, emptied first
#   PROJECT    the sample project's file, made by --make-sample-project; it is
#              named relative to WORK, as a shell names it
#   WITH_OPEN  when set, the project follows --open (otherwise it is the bare
#              path)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(NOT EXISTS "${PROJECT}")
  message(FATAL_ERROR "there is no sample project at ${PROJECT}")
endif()
file(RELATIVE_PATH named "${WORK}" "${PROJECT}")
set(open "${named}")
if(WITH_OPEN)
  set(open --open "${named}")
endif()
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
