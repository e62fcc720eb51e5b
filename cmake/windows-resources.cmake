# What Explorer shows of a program file: the icon, the version information (Properties, Details)
# and the manifest (common controls 6, no elevation, Windows 10 and 11, per-monitor DPI awareness).
#
#   lg_windows_resources(<target> "<file description>")
#
# compiles assets/windows/lg-remote.rc.in, filled in for <target>, into it with windres. The icon
# holds the same six images as the Linux icons, so the television looks the same everywhere.

set(LG_PRODUCT_NAME "LG remote")
# A placeholder until there is a company: the copyright holder of LICENSE.
set(LG_COMPANY "The LG remote authors")
set(LG_COPYRIGHT "Copyright (c) 2026 The LG remote authors")
set(LG_LICENCE_NOTE "Free software under the MIT License (LICENSE.txt); third-party licences in THIRD-PARTY-NOTICES.txt")
set(LG_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(LG_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

# Made from the Linux icons by assets/make-icons.sh (icotool) and committed: a build on Windows
# needs no icoutils.
set(LG_ICON_FILE ${PROJECT_SOURCE_DIR}/assets/windows/lg-remote.ico)

set(LG_MANIFEST_FILE ${CMAKE_BINARY_DIR}/generated/lg-remote.manifest)
configure_file(${PROJECT_SOURCE_DIR}/assets/windows/lg-remote.manifest ${LG_MANIFEST_FILE} @ONLY)

function(lg_windows_resources target description)
  set(LG_PROGRAM_NAME ${target})
  set(LG_FILE_DESCRIPTION "${description}")
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/assets/windows/lg-remote.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${LG_ICON_FILE};${LG_MANIFEST_FILE}")
endfunction()
