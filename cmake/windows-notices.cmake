# THIRD-PARTY-NOTICES.txt for the Windows folder: what it carries from other projects, where their
# source is, and their licences in full. The texts are not ours to write: each component's
# copyright file as Debian ships it (the packages the SDK and the compiler come from), then every
# licence those files refer to from /usr/share/common-licenses.
#
#   lg_windows_notices(<output file>)

function(lg_windows_notices output)
  if(NOT CMAKE_HOST_UNIX)
    # A native build on Windows has no Debian copyright files to take the texts from: whoever
    # ships such a build writes the notices for the Qt and runtime it brings.
    message(WARNING "THIRD-PARTY-NOTICES.txt is made from Debian's copyright files, which this host lacks: the folder goes without it")
    return()
  endif()
  # The SDK's sources: the versions scripts/windows-sdk.sh builds from.
  file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/windows-sdk.sh qt_line REGEX "^qt_version=")
  file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/windows-sdk.sh jpeg_line REGEX "^jpeg_version=")
  string(REGEX REPLACE "^qt_version=" "" qt_source "${qt_line}")
  string(REGEX REPLACE "^jpeg_version=" "" jpeg_source "${jpeg_line}")

  set(list "")
  set(texts "")
  set(referenced "")
  set(depends "")
  # A component: its name, the Debian binary package whose copyright file covers it, what of it
  # is in the folder, its licence in a line, and where its source is.
  function(component name package files licence source)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${copyright} is missing: the notices need the Debian package ${package} (scripts/windows-deps.sh build)")
    endif()
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" ${package}
                    OUTPUT_VARIABLE debian_source OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(READ ${copyright} text)
    string(APPEND list "${name}\n  In this folder: ${files}\n  Licence: ${licence}\n  Source: ${source}\n\n")
    string(APPEND texts "\n\n==== ${name}: the copyright file of Debian's ${debian_source} (${copyright}) ====\n\n${text}")
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" refs "${text}")
    list(APPEND referenced ${refs})
    list(APPEND depends ${copyright})
    foreach(accumulated list texts referenced depends)
      set(${accumulated} "${${accumulated}}" PARENT_SCOPE)
    endforeach()
  endfunction()

  component("Qt 6.4.2" libqt6core6
    "Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6Network.dll, platforms\\qwindows.dll, styles\\qwindowsvistastyle.dll"
    "GNU Lesser General Public License version 3 (LGPL-3.0), with the licences of the third-party code inside Qt (zlib, PCRE2, HarfBuzz, libpng, double-conversion and others) that Debian's copyright file below lists"
    "Debian's source package qt6-base ${qt_source} (\"apt-get source qt6-base=${qt_source}\" on Debian 12, or https://snapshot.debian.org/package/qt6-base/), which is Qt's qtbase-everywhere-src-6.4.2 (https://download.qt.io/archive/qt/6.4/6.4.2/submodules/) without the files Debian leaves out. It was built unchanged but for scripts/windows-sdk/no-wintab.patch of LG remote's source (tablet input compiled out of the Windows platform plugins), configured as scripts/windows-sdk.sh says (optimised for size, without the parts of Qt that LG remote does not use). You may replace these DLLs with your own build of Qt 6.4 for mingw-w64 (x86_64, posix threads).")
  component("libjpeg-turbo 2.1.5" libjpeg62-turbo
    "the JPEG decoder, linked into lg-window.dll"
    "the IJG License, the Modified (3-clause) BSD License and the zlib License, as Debian's copyright file below gives them. This software is based in part on the work of the Independent JPEG Group."
    "Debian's source package libjpeg-turbo ${jpeg_source} (https://libjpeg-turbo.org)")
  component("The GCC 12 runtime libraries" gcc-mingw-w64-x86-64-posix-runtime
    "libstdc++-6.dll, libgcc_s_seh-1.dll"
    "GNU General Public License version 3 with the GCC Runtime Library Exception version 3.1"
    "Debian's source package gcc-mingw-w64, built from GCC 12 (https://gcc.gnu.org)")
  component("mingw-w64 10" mingw-w64-x86-64-dev
    "libwinpthread-1.dll (winpthreads), and the start-up code linked into every .exe and .dll"
    "winpthreads under the MIT (Expat) licence, with a 3-clause BSD licence for its pthread.h, and the start-up code under the licences that Debian's copyright file below gives for mingw-w64-crt"
    "Debian's source package mingw-w64 (https://www.mingw-w64.org)")

  # The licences the copyright files name by reference; symbolic names such as "GPL" lead to a
  # versioned text that is included once.
  set(licences "")
  set(seen "")
  list(REMOVE_DUPLICATES referenced)
  list(SORT referenced)
  foreach(ref ${referenced})
    if(NOT EXISTS ${ref})
      continue()
    endif()
    get_filename_component(real ${ref} REALPATH)
    if(real IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${real})
    get_filename_component(licence_name ${real} NAME)
    file(READ ${real} text)
    string(APPEND licences "\n\n==== ${licence_name} (${real}) ====\n\n${text}")
    list(APPEND depends ${real})
  endforeach()

  string(CONCAT content
    "Third-party software in LG remote ${PROJECT_VERSION} for Windows\n\n"
    "LG remote itself is free software under the MIT License (LICENSE.txt). This folder also holds\n"
    "software of other projects, each under its own licence:\n\n"
    "${list}"
    "Below: the copyright file of each, as Debian ships it, and the full text of every licence those\n"
    "files refer to."
    "${texts}${licences}")
  # Windows' own editors expect CR LF.
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  # Rewritten only when it changes, so that a new configure run does not make the package again.
  file(WRITE ${output}.new "${content}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${depends})
endfunction()
