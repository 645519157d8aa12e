# CPack runs this after it has installed (and stripped) the Windows folder
# into its staging folder and before it packs it: when scripts/windows --sign
# named a certificate (HARVOLN_SIGN_CERT), both programs are signed here, so
# that the zip and the installer carry signed programs.
if(NOT DEFINED ENV{HARVOLN_SIGN_CERT} OR "$ENV{HARVOLN_SIGN_CERT}" STREQUAL "")
  return()
endif()
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
list(FILTER programs INCLUDE REGEX "/(HARVOLN|harvoln-merge)\\.exe$")
list(LENGTH programs count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "signing: expected HARVOLN.exe and harvoln-merge.exe in ${CPACK_TEMPORARY_DIRECTORY}, "
                      "found: ${programs}")
endif()
execute_process(COMMAND "${CPACK_HARVOLN_SIGN_SCRIPT}" "$ENV{HARVOLN_SIGN_CERT}" ${programs} RESULT_VARIABLE signed)
if(NOT signed EQUAL 0)
  message(FATAL_ERROR "signing the programs failed (${signed})")
endif()
