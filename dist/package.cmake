# The packages: `cpack --config build/CPackConfig.cmake` packs the portable folder as
# tarvo-VERSION-linux.tar.gz, `cpack -G DEB` the system layout as tarvo_VERSION_ARCH.deb, its
# library dependencies found by dpkg-shlibdeps. cpack_layout.cmake.in gives each its layout.
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "The Tarvo developers")
set(CPACK_PACKAGE_FILE_NAME "tarvo-${PROJECT_VERSION}-linux")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for interactive full-motion-video games")
set(CPACK_PACKAGE_DESCRIPTION
"Tarvo plays interactive full-motion-video games: the picture is a prerecorded
video, and the player survives each scene by pressing the right button or
direction inside short windows of it, on the keyboard or a gamepad. Tarvo keeps
score and lives, offers continues and keeps the high score.

A game is a folder of plain-text files beside its videos, so anyone can write
one. The package holds a small demo game and two tools for game authors:
tarvo-check, which finds the faults of a game, and tarvo-sim, which plays it
headless on a virtual clock.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TARVO_PROJECT_URL}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: Qt's X11 platform plugin, loaded at run time, and the fixed
# font that the screens' "Courier" labels are shown in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
# The icon theme whose index lets Qt and the desktop find the icon in hicolor/.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_BINARY_DIR}/cpack_layout.cmake")
configure_file(cpack_layout.cmake.in "${CPACK_PROJECT_CONFIG_FILE}" @ONLY)
include(CPack)
