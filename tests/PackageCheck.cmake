# Makes the Debian package from this build into a scratch folder, as
# scripts/package does from its own, and checks it: the files it must hold,
# programs without symbols, a maintainer with a real-looking address, and no
# error from lintian (its warnings are printed).
#   cmake -DCPACK=... -DBUILD_DIR=... -DOUT=... -P PackageCheck.cmake
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE packed OUTPUT_VARIABLE said ERROR_VARIABLE said)
file(GLOB deb "${OUT}/harvoln_*.deb")
if(NOT packed EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack failed (${packed}):\n${said}")
endif()

execute_process(COMMAND dpkg-deb --contents "${deb}" OUTPUT_VARIABLE contents)
foreach(file usr/bin/HARVOLN usr/bin/harvoln-merge usr/share/man/man1/harvoln-merge.1.gz
             usr/share/bash-completion/completions/harvoln-merge usr/share/doc/harvoln/copyright
             usr/share/doc/harvoln/changelog.gz usr/share/applications/harvoln.desktop)
  if(NOT contents MATCHES " \\./${file}\n")
    message(FATAL_ERROR "the package lacks ${file}:\n${contents}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --field "${deb}" Maintainer OUTPUT_VARIABLE maintainer
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT maintainer MATCHES "^[^<]+ <[^@ ]+@[^ ]+\\.[a-z]+>$" OR maintainer MATCHES "example")
  message(FATAL_ERROR "maintainer '${maintainer}' is no usable name and address")
endif()

execute_process(COMMAND dpkg-deb --extract "${deb}" "${OUT}/root")
foreach(program usr/bin/HARVOLN usr/bin/harvoln-merge)
  execute_process(COMMAND readelf --section-headers "${OUT}/root/${program}" OUTPUT_VARIABLE sections)
  if(sections MATCHES "\\.symtab")
    message(FATAL_ERROR "${program} in the package is not stripped")
  endif()
endforeach()

find_program(LINTIAN lintian REQUIRED)
execute_process(COMMAND "${LINTIAN}" --fail-on error "${deb}" RESULT_VARIABLE linted OUTPUT_VARIABLE found
                ERROR_VARIABLE found)
if(NOT linted EQUAL 0)
  message(FATAL_ERROR "lintian reports errors (${linted}):\n${found}")
endif()
file(REMOVE_RECURSE "${OUT}")
message(STATUS "package checked; lintian says:\n${found}")
