# The Linux program as a Debian package:
#
#   cd build && cpack -G DEB      (scripts/package-deb.sh does the build and this in one go)
#
# gives lg-remote_<version>_<arch>.deb: /usr/bin/lg-remote, its relay module in
# /usr/lib/lg-remote (found from the program's own place, whatever prefix the build was configured
# with), the desktop entry and the icons. Its dependencies are those that dpkg-shlibdeps finds in
# the program and the module.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lg-remote)
set(CPACK_PACKAGE_VENDOR "LG remote")
set(CPACK_PACKAGE_CONTACT "LG remote <lg-remote@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Remote control for an LG television on a serial port")
set(CPACK_PACKAGE_DESCRIPTION "A picture of the television's hand remote whose keys send their commands \
to an RS-232C port at 9600 baud, keyboard channel entry, a daily timer that switches the television on \
and off and can power the computer off, and a TCP relay for computers without a serial cable.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
