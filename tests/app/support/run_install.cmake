# Installs the build into a fresh prefix and checks what the desktop needs.
#   BUILD    the build folder
#   PREFIX   the prefix, emptied first
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${out}${err}")
endif()

set(share "${PREFIX}/share")
foreach(file bin/brenvik-vell share/applications/brenvik-vell.desktop share/mime/packages/brenvik-vell.xml
             share/icons/hicolor/scalable/apps/brenvik-vell.svg)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()

# The installed program is a working one.
execute_process(COMMAND "${PREFIX}/bin/brenvik-vell" --help RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Brenvik Vell: ")
  message(FATAL_ERROR "the installed program's --help ended with ${status}: ${out}")
endif()

find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${VALIDATE}" "${share}/applications/brenvik-vell.desktop"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate has its say: ${out}${err}")
endif()
file(STRINGS "${share}/applications/brenvik-vell.desktop" entry)
if(NOT "Icon=brenvik-vell" IN_LIST entry)
  message(FATAL_ERROR "the desktop file names no icon of ours")
endif()
# The desktop drops %f when started without a file: the words left must still start the window.
if(NOT "Exec=brenvik-vell %f" IN_LIST entry)
  message(FATAL_ERROR "the desktop file starts the program in another way: ${entry}")
endif()

# Every PNG is the size its folder says (a PNG gives width and height at bytes 16 to 23).
foreach(size 16 24 32 48 64 128 256)
  set(png "${share}/icons/hicolor/${size}x${size}/apps/brenvik-vell.png")
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "no ${size}x${size} icon was installed")
  endif()
  file(READ "${png}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 dimensions)
  string(SUBSTRING "${dimensions}" 0 8 w)
  string(SUBSTRING "${dimensions}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT header MATCHES "^89504e470d0a1a0a" OR NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "the ${size}x${size} icon is not a ${size} by ${size} PNG (${w} by ${h})")
  endif()
endforeach()

# The install refreshed the prefix's caches: projects have their type, and the
# program is offered for it.
file(STRINGS "${share}/mime/globs2" globs)
foreach(glob bvell bvclips)
  if(NOT globs MATCHES ":application/x-brenvik-vell-project:\\*\\.${glob}")
    message(FATAL_ERROR "*.${glob} has no type of its own in ${share}/mime/globs2")
  endif()
endforeach()
file(STRINGS "${share}/applications/mimeinfo.cache" offered)
if(NOT "application/x-brenvik-vell-project=brenvik-vell.desktop;" IN_LIST offered)
  message(FATAL_ERROR "the program is not offered for projects: ${offered}")
endif()
