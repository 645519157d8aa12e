# Installs the build into a scratch prefix and runs the installed
# harvoln-merge from there; checks that the window, the desktop entry, the
# icon, the man page, the bash completion and the package's documents were
# installed beside it, and that the programs were stripped without being
# asked to (no --strip here).
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstallSmoke.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()
foreach(file bin/HARVOLN bin/harvoln-merge share/applications/harvoln.desktop
             share/icons/hicolor/256x256/apps/harvoln.png share/man/man1/harvoln-merge.1.gz
             share/bash-completion/completions/harvoln-merge share/doc/harvoln/copyright
             share/doc/harvoln/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(program bin/HARVOLN bin/harvoln-merge)
  execute_process(COMMAND readelf --section-headers "${PREFIX}/${program}" OUTPUT_VARIABLE sections
                  RESULT_VARIABLE read)
  if(NOT read EQUAL 0 OR sections MATCHES "\\.symtab")
    message(FATAL_ERROR "installed ${program} is not stripped (readelf ${read})")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/harvoln-merge" --help
                RESULT_VARIABLE ran OUTPUT_VARIABLE said ERROR_VARIABLE complained)
if(NOT ran EQUAL 0 OR NOT said MATCHES "--dry-run")
  message(FATAL_ERROR "the installed harvoln-merge --help failed (${ran}): ${said}${complained}")
endif()
# The man page is written by hand: every option the help names is in it.
execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/harvoln-merge.1.gz" OUTPUT_VARIABLE page)
string(REGEX MATCHALL "--[a-z][a-z-]*" options "${said}")
list(REMOVE_DUPLICATES options)
foreach(option IN LISTS options)
  string(REPLACE "-" "\\\\-" escaped "${option}")
  if(NOT page MATCHES "${escaped}")
    message(FATAL_ERROR "the man page lacks ${option}:\n${page}")
  endif()
endforeach()
if(NOT EXISTS "${PREFIX}/share/man/man1/HARVOLN.1.gz")
  message(FATAL_ERROR "not installed: the window's man page share/man/man1/HARVOLN.1.gz")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed and ran harvoln-merge --help from ${PREFIX}")
