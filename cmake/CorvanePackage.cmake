# The Debian package (`cpack -G DEB` in a build folder; scripts/package makes
# the optimised one): what CorvaneInstall.cmake installs, under /usr, with
# its library dependencies found by dpkg-shlibdeps.
set(CORVANE_PACKAGE_CONTACT "Corvane <support@corvane.app>" CACHE STRING "Maintainer named in the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CORVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AI service costs and usage limits on the desktop")
set(CPACK_PACKAGE_DESCRIPTION "Corvane shows what your AI services cost and how much of their usage
limits is left: quota windows with percentages and reset times, API
spend, credits, budgets, history, forecasts and notifications, in a tray
icon, a main window and desktop widgets. It reads only usage, cost and
limit data, never model endpoints, and can serve a read-only snapshot to
a paired phone over the local network.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvane.app")
set(CPACK_STRIP_FILES ON)
# The libraries the executables and the two private libraries link (the
# core is found in the package through the executables' run path).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded at run time, which dpkg-shlibdeps cannot see: the web
# engine's helper process for the sign-in browser and the SVG icon engine
# for the bundled symbols.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6svg6")
# Phone discovery needs the Avahi daemon, saved credentials a Secret Service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon, gnome-keyring")
include(CPack)
