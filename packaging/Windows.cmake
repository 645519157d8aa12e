# The Windows install (included by packaging/CMakeLists.txt when building for
# Windows): the two programs in one folder with the libraries they load, Qt's
# Windows platform plugin and style, and Qt's Polish texts, so that the folder
# runs as it is on a machine with nothing else installed. CPack makes a zip of
# it and an NSIS installer (Program Files, a Start-menu shortcut, an
# uninstaller).

install(TARGETS HARVOLN harvoln-merge RUNTIME DESTINATION .)

# Qt's libraries and the two plugins, where Qt looks for plugins beside the
# program.
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# The client library, from the folder pkg-config named.
find_file(HARVOLN_MARIADB_DLL libmariadb.dll PATHS ${MARIADB_LIBRARY_DIRS} ${MARIADB_PREFIX}/bin ${MARIADB_PREFIX}/lib
          PATH_SUFFIXES mariadb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT HARVOLN_MARIADB_DLL)
  message(FATAL_ERROR "libmariadb.dll not found beside the client library (${MARIADB_LIBRARY_DIRS})")
endif()
install(FILES ${HARVOLN_MARIADB_DLL} DESTINATION .)

# MinGW's own runtime, which every C++ library here loads.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime} OUTPUT_VARIABLE runtime_path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${runtime} is")
  endif()
  install(FILES ${runtime_path} DESTINATION .)
endforeach()

# The libraries without their symbols and debugging data, as the programs
# (CPack strips only what install(TARGETS) installs; libstdc++-6.dll alone
# carries some 20 MB of them).
set(stripped_libraries $<TARGET_FILE_NAME:Qt6::Core> $<TARGET_FILE_NAME:Qt6::Gui> $<TARGET_FILE_NAME:Qt6::Widgets>
    platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin> styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>
    libmariadb.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(library ${stripped_libraries})
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${library}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${path}\" RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"${CMAKE_STRIP} --strip-unneeded \${path} failed\")
      endif()
    endforeach()
  endif()")

# Qt's Polish texts (standard buttons, context menus): the same file on every
# platform, taken from the build machine's Qt translations.
set(HARVOLN_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH "Folder holding qtbase_pl.qm")
if(NOT EXISTS ${HARVOLN_QT_TRANSLATIONS}/qtbase_pl.qm)
  message(FATAL_ERROR "${HARVOLN_QT_TRANSLATIONS}/qtbase_pl.qm not found (apt-get install qt6-translations-l10n)")
endif()
install(FILES ${HARVOLN_QT_TRANSLATIONS}/qtbase_pl.qm DESTINATION translations)

install(FILES copyright DESTINATION . RENAME COPYRIGHT.txt)
# Every library of other projects in the folder, with its licence texts.
harvoln_third_party_licences(${HARVOLN_LICENCES_DIR}
  Qt qt6-base-dev "Qt 6: Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll, \
styles\\qwindowsvistastyle.dll i translations\\qtbase_pl.qm, razem z bibliotekami wbudowanymi w Qt \
(FreeType, HarfBuzz, libpng, PCRE2, double-conversion, md4c i inne)"
  zlib zlib1g "zlib: wbudowana w Qt6Core.dll"
  MariaDB-Connector-C libmariadb-dev "MariaDB Connector/C: libmariadb.dll"
  OpenSSL libssl-dev "OpenSSL: wbudowany w HARVOLN.exe, harvoln-merge.exe i libmariadb.dll"
  GCC-MinGW-w64 gcc-mingw-w64-base "Biblioteki uruchomieniowe GCC z MinGW-w64: libstdc++-6.dll i libgcc_s_seh-1.dll"
  MinGW-w64 mingw-w64-common "MinGW-w64: libwinpthread-1.dll i kod startowy programów")
install(DIRECTORY ${HARVOLN_LICENCES_DIR}/ DESTINATION licencje)

# The zip and the installer.
include(${CMAKE_CURRENT_SOURCE_DIR}/WindowsPackages.cmake)
