# Installs the build into a scratch prefix and runs the installed
# harvoln-merge from there; checks that the window, the desktop entry and
# the icon were installed beside it.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstallSmoke.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()
foreach(file bin/HARVOLN bin/harvoln-merge share/applications/harvoln.desktop
             share/icons/hicolor/256x256/apps/harvoln.png)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/harvoln-merge" --help
                RESULT_VARIABLE ran OUTPUT_VARIABLE said ERROR_VARIABLE complained)
if(NOT ran EQUAL 0 OR NOT said MATCHES "--dry-run")
  message(FATAL_ERROR "the installed harvoln-merge --help failed (${ran}): ${said}${complained}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed and ran harvoln-merge --help from ${PREFIX}")
