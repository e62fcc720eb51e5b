# Cross-building for 64-bit Windows with mingw-w64 (posix threads) on Debian; the "windows" preset
# of CMakePresets.json names this file:
#
#   LG_WINDOWS_SDK="$(scripts/windows-sdk.sh)" cmake --preset windows
#
# LG_WINDOWS_SDK names the unpacked Qt-for-Windows SDK: the cache variable when it is given (-D),
# else the environment variable of that name. It is appended to the find root here because a -D on
# the command line cannot reach a variable that this file set()s. Left empty, the file is the one
# the SDK itself was built with.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(LG_WINDOWS_SDK "" CACHE PATH "Unpacked Qt 6 SDK for x86_64 mingw-w64 (scripts/windows-sdk.sh prints its path)")
if(NOT LG_WINDOWS_SDK AND DEFINED ENV{LG_WINDOWS_SDK})
  set(LG_WINDOWS_SDK "$ENV{LG_WINDOWS_SDK}" CACHE PATH "Unpacked Qt 6 SDK for x86_64 mingw-w64" FORCE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(LG_WINDOWS_SDK)
  list(APPEND CMAKE_FIND_ROOT_PATH "${LG_WINDOWS_SDK}")
  # moc, rcc and uic are the host's (Debian's qt6-base-dev-tools, same version).
  set(QT_HOST_PATH /usr CACHE PATH "Host Qt for the build tools")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt's CMake packages")
endif()
# try_compile projects read this file again; they need the SDK too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LG_WINDOWS_SDK)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
