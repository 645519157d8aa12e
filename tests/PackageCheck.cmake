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
             usr/share/man/man1/HARVOLN.1.gz usr/share/bash-completion/completions/harvoln-merge usr/share/doc/harvoln/copyright
             usr/share/doc/harvoln/changelog.gz usr/share/applications/harvoln.desktop
             usr/share/doc/harvoln/licencje/Qt.txt usr/share/doc/harvoln/licencje/MariaDB-Connector-C.txt
             usr/share/doc/harvoln/licencje/OpenSSL.txt)
  if(NOT contents MATCHES " \\./${file}\n")
    message(FATAL_ERROR "the package lacks ${file}:\n${contents}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --field "${deb}" Maintainer OUTPUT_VARIABLE maintainer
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT maintainer MATCHES "^[^<]+ <[^@ ]+@[^ ]+\\.[a-z]+>$" OR maintainer MATCHES "example")
  message(FATAL_ERROR "maintainer '${maintainer}' is no usable name and address")
endif()

execute_process(COMMAND dpkg-deb --field "${deb}" Recommends OUTPUT_VARIABLE recommends)
if(NOT recommends MATCHES "bash-completion")
  message(FATAL_ERROR "the package does not recommend bash-completion: ${recommends}")
endif()

execute_process(COMMAND dpkg-deb --extract "${deb}" "${OUT}/root")
# Both man pages render with every section an operator looks for, at 80
# columns without an option name broken at a hyphen.
set(sections_harvoln-merge NAZWA SKŁADNIA OPIS OPCJE PLIKI ŚRODOWISKO "KOD WYJŚCIA" PRZYKŁADY "ZOBACZ TAKŻE")
set(sections_HARVOLN NAZWA SKŁADNIA OPIS ŚRODOWISKO "ZOBACZ TAKŻE")
foreach(page harvoln-merge HARVOLN)
  execute_process(COMMAND env LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l
                          "${OUT}/root/usr/share/man/man1/${page}.1.gz"
                  COMMAND col -b RESULT_VARIABLE rendered OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT rendered EQUAL 0 OR warnings)
    message(FATAL_ERROR "man -l ${page}.1.gz failed (${rendered}):\n${warnings}")
  endif()
  foreach(section IN LISTS sections_${page})
    if(NOT text MATCHES "\n${section}\n")
      message(FATAL_ERROR "${page}(1) has no section ${section}:\n${text}")
    endif()
  endforeach()
  if(text MATCHES "[a-z]-\n")
    message(FATAL_ERROR "${page}(1) breaks a word at a hyphen:\n${text}")
  endif()
endforeach()
# The licence texts stand on their own: every licence a Debian copyright
# file names by its path comes with its full text.
file(GLOB licences "${OUT}/root/usr/share/doc/harvoln/licencje/*.txt")
foreach(licence IN LISTS licences)
  file(READ "${licence}" text)
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" named "${text}")
  list(REMOVE_DUPLICATES named)
  foreach(path IN LISTS named)
    # GPL is GPL-3 there: the text goes by the file's own name.
    file(REAL_PATH "${path}" real)
    get_filename_component(name "${real}" NAME)
    if(NOT text MATCHES "\n======== Pełny tekst licencji ${name} \\(")
      message(FATAL_ERROR "${licence} names ${path} without the text of ${name}")
    endif()
  endforeach()
endforeach()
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
# Nor any warning about the man pages.
if(found MATCHES "(^|\n)[EW]: [^\n]*man ?page")
  message(FATAL_ERROR "lintian warns about the man pages:\n${found}")
endif()
file(REMOVE_RECURSE "${OUT}")
message(STATUS "package checked; lintian says:\n${found}")
