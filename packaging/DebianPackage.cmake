# The Debian package: the install rules of this folder, packed by CPack.
# The libraries the program links come from dpkg-shlibdeps (package
# dpkg-dev); what it loads at run time without linking is named here.

taldrin_gzip(${CMAKE_CURRENT_SOURCE_DIR}/changelog changelog)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/taldrin)

set(CPACK_GENERATOR DEB)
include(${CMAKE_CURRENT_SOURCE_DIR}/PackageDescription.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A placeholder address until the project has one of its own.
set(TALDRIN_DEB_MAINTAINER "Taldrin developers <taldrin@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALDRIN_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in Russian, the fonts that stand in for the program's
# "MS Sans Serif" and "MS Serif", and the cursor library Qt's X11 platform
# loads at start from Qt 6.5 on (Debian 13's Qt names it nowhere, and
# without it the program cannot start in an X11 session or through
# XWayland). Nothing names a Qt release: the program uses Qt's public API
# only, so any Qt 6 the linked libraries accept will do.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-liberation, libxcb-cursor0")
# Qt's Wayland platform, for a Wayland session without an X server (in one
# with XWayland, as Plasma and GNOME run, the program is an X11 client), so
# it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
