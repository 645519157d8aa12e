# The Windows packages made from the install (included by Windows.cmake): a
# zip of the folder and an NSIS installer (Program Files, a Start-menu
# shortcut, the program in "Apps" with an uninstaller), in Polish. An
# upgrade waits until neither program of the installed folder runs, then
# removes the installed version and installs the new one; a file it cannot
# write fails it. The uninstaller leaves neither files nor registry keys.

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME HARVOLN)
set(CPACK_PACKAGE_VENDOR "HARVOLN developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Merges one Quendrinx billing database into another")
set(CPACK_PACKAGE_INSTALL_DIRECTORY HARVOLN)
# The same keys for every version, so that the next one finds this one
# (CPack's default names the version).
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY HARVOLN)
set(CPACK_PACKAGE_FILE_NAME HARVOLN-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/copyright)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME HARVOLN)
set(CPACK_NSIS_PACKAGE_NAME HARVOLN)
# The program's icon (packaging/HARVOLN.ico, also in both programs) on the
# installer, the uninstaller, the Start menu and "Apps".
set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_SOURCE_DIR}/HARVOLN.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_CURRENT_SOURCE_DIR}/HARVOLN.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME HARVOLN.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES HARVOLN HARVOLN)
# A 64-bit installer, like the programs it installs (NSIS makes 32-bit ones
# unless told, which a 64-bit-only Windows or Wine cannot start). A file the
# installer cannot write fails the install (NSIS would offer to skip it, and
# skips it unasked in a silent install). The upgrade's steps
# (WindowsInstaller.nsh) instead of CPack's, whose question is English and
# which replaces files of a running program as far as it can.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  AllowSkipFiles off
  !include '${CMAKE_CURRENT_SOURCE_DIR}/WindowsInstaller.nsh'")
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "Call HarvolnBeforeInstall")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Call un.HarvolnBeforeUninstall")
# Signing (scripts/windows --sign): the programs in the staging folder, after
# their stripping and before packing.
set(CPACK_HARVOLN_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/lib/sign-windows.sh)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/SignPrograms.cmake)
include(CPack)
