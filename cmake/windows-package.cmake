# The Windows program as users get it: one folder, zipped.
#
#   cmake --build build-win --target package      (or: cd build-win && cpack -G ZIP)
#
# gives LgRemote-<version>-win64.zip with one folder that holds everything the program needs:
#   lg-remote.exe, lg-relay.dll (the relay module, loaded beside the program), Tv.ini once saved,
#   Qt6Core/Gui/Widgets.dll, Qt6Network.dll (for the module only),
#   platforms/qwindows.dll, styles/qwindowsvistastyle.dll (the native look of the stock controls),
#   libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll, and the licence, LICENSE.txt.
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

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME LgRemote)
set(CPACK_PACKAGE_VENDOR "LG remote")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
