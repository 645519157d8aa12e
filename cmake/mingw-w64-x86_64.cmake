# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model: std::thread and std::mutex need it). scripts/windows uses this file
# for the project and for the dependencies it builds (Qt, the client library,
# OpenSSL's libcrypto, GoogleTest); their install folders come in
# HARVOLN_WINDOWS_PREFIXES (;-separated), searched before MinGW's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HARVOLN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HARVOLN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HARVOLN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HARVOLN_MINGW_TRIPLET}-windres)

# Try-compiles see the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HARVOLN_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH ${HARVOLN_WINDOWS_PREFIXES} /usr/${HARVOLN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
