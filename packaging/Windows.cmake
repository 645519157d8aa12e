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

# Qt's Polish texts (standard buttons, context menus): the same file on every
# platform, taken from the build machine's Qt translations.
set(HARVOLN_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH "Folder holding qtbase_pl.qm")
if(NOT EXISTS ${HARVOLN_QT_TRANSLATIONS}/qtbase_pl.qm)
  message(FATAL_ERROR "${HARVOLN_QT_TRANSLATIONS}/qtbase_pl.qm not found (apt-get install qt6-translations-l10n)")
endif()
install(FILES ${HARVOLN_QT_TRANSLATIONS}/qtbase_pl.qm DESTINATION translations)

install(FILES copyright DESTINATION . RENAME COPYRIGHT.txt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME HARVOLN)
set(CPACK_PACKAGE_VENDOR "HARVOLN developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Merges one Quendrinx billing database into another")
set(CPACK_PACKAGE_INSTALL_DIRECTORY HARVOLN)
set(CPACK_PACKAGE_FILE_NAME HARVOLN-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/copyright)
# Program Files for 64-bit programs, the Start-menu shortcut, and the program
# in "Apps" with its icon and an uninstaller.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME HARVOLN)
set(CPACK_NSIS_PACKAGE_NAME HARVOLN)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/src/window/HARVOLN.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/src/window/HARVOLN.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME HARVOLN.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES HARVOLN HARVOLN)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer, like the programs it installs (NSIS makes 32-bit ones
# unless told, which a 64-bit-only Windows or Wine cannot start).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)
