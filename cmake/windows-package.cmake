# The Windows program as users get it: one folder, as a zip (the portable copy) and as an installer.
#
#   cmake --build build-win --target package      (or: cd build-win && cpack -G "ZIP;NSIS")
#
# gives LgRemote-<version>-win64.zip with one folder that holds everything the program needs, and
# LgRemote-<version>-win64.exe, an NSIS installer of the same folder (Debian's nsis package):
#   lg-remote.exe, lg-remote-cli.exe, lg-window.dll, lg-relay.dll (the relay module, loaded beside
#   the program), Tv.ini once saved (a portable copy only),
#   Qt6Core/Gui/Widgets.dll, Qt6Network.dll (for the hand-over pipe and the relay module),
#   platforms/qwindows.dll, styles/qwindowsvistastyle.dll (the native look of the stock controls),
#   libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll,
#   LICENSE.txt, THIRD-PARTY-NOTICES.txt (the licences of all the above) and README.txt.
# Every program file and DLL in them is stripped of its debug sections.
#
# The compiler's runtime is shipped as DLLs rather than linked statically: the Qt DLLs of the SDK
# import those very DLLs, so they must be in the folder anyway, and one shared copy keeps a single
# C++ runtime (one heap, one exception machinery) for the program, its module and Qt.

# A windowed program: no console opens beside the window. Qt's entry point supplies WinMain.
set_target_properties(lg-remote PROPERTIES WIN32_EXECUTABLE ON)

set(lg_qt_dlls Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
foreach(qt ${lg_qt_dlls})
  install(FILES $<TARGET_FILE:${qt}> DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
endif()

# The compiler's runtime DLLs, found where this compiler keeps them.
set(lg_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    # The compiler does not know libwinpthread's DLL: it lies in the target's own lib folder.
    find_file(path_${dll} ${dll} PATHS /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin NO_DEFAULT_PATH)
    set(path "${path_${dll}}")
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "Compiler runtime ${dll} not found")
  endif()
  list(APPEND lg_runtime_dlls "${path}")
endforeach()
install(FILES ${lg_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
# For the Wine test runner and the smoke test: where the runtime DLLs and Qt's plugins lie.
set(LG_RUNTIME_DLLS "${lg_runtime_dlls}" CACHE INTERNAL "")

# The licences of what the folder carries, and a short README, in Windows' line ends.
include(${PROJECT_SOURCE_DIR}/cmake/windows-notices.cmake)
lg_windows_notices(${CMAKE_BINARY_DIR}/package-files/THIRD-PARTY-NOTICES.txt)
configure_file(${PROJECT_SOURCE_DIR}/assets/windows/README.txt.in ${CMAKE_BINARY_DIR}/package-files/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package-files/README.txt DESTINATION ${CMAKE_INSTALL_BINDIR})
if(EXISTS ${CMAKE_BINARY_DIR}/package-files/THIRD-PARTY-NOTICES.txt)
  install(FILES ${CMAKE_BINARY_DIR}/package-files/THIRD-PARTY-NOTICES.txt DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# A stripped installation (cpack, cmake --install --strip) strips the DLLs it copies too, not only
# the targets built here: the SDK's Qt and the compiler's runtime come with their debug sections
# (libstdc++ alone is 23 MB with them). Import and export tables are no symbols, so the DLLs still
# link at run time.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE lg_binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.exe\")
    foreach(binary \${lg_binaries})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"Stripping \${binary} failed\")
      endif()
    endforeach()
  endif()")

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME LgRemote)
set(CPACK_PACKAGE_VENDOR "LG remote")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# The values below reach CPack as written: quotes and dollar signs of the installer's script too.
set(CPACK_VERBATIM_VARIABLES ON)

# The installer. It asks for elevation and installs for every user under Program Files, with the
# Start menu entries of all users; where it runs without administrator rights all the same, it
# installs for that user alone (CPack's installer then picks the user's Documents folder). /S
# installs silently, /D=<folder> picks the folder.
set(CPACK_PACKAGE_INSTALL_DIRECTORY "LG remote")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "LG remote")
set(CPACK_NSIS_PACKAGE_NAME "LG remote")
set(CPACK_NSIS_DISPLAY_NAME "LG remote")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_MUI_ICON ${LG_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${LG_ICON_FILE})
set(CPACK_NSIS_INSTALLED_ICON_NAME lg-remote.exe)
# The programs lie in the folder itself, not in a bin folder below it.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The Start menu entry: the window, with the icon of its program file.
set(CPACK_PACKAGE_EXECUTABLES lg-remote "LG remote")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer for a 64-bit program: registry and folders without the 32-bit redirection, and
# it runs where only 64-bit programs can (a 64-bit-only Wine, as the tests use).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The mark that this copy was installed: the program then keeps its settings in the user's folder
# (settings/settingslocation), never in Program Files. The uninstaller takes it away with the
# program; each user's %LOCALAPPDATA%\lg-remote\Tv.ini stays theirs.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  FileOpen $0 "$INSTDIR\installed" w
  FileWrite $0 "Put here by the LG remote installer: settings are kept in %LOCALAPPDATA%\lg-remote."
  FileClose $0]=])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  Delete "$INSTDIR\installed"]=])
include(CPack)
