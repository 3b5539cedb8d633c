# A Debian package of what `cmake --install` installs: `cpack -G DEB` in the
# build folder. The dependencies come from the programs themselves
# (dpkg-shlibdeps, Debian's dpkg-dev), so they follow the Qt they were built with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvrsoft)
set(CPACK_PACKAGE_VENDOR Norel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KVR_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KVR_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian shows the description as it is: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
  "KVRsoft reads, edits and writes the configuration of the KVR-210 over a\n\
serial port, enrolls new wireless devices, keeps configurations as data\n\
files and shows the controller's state live. Its user interface is in\n\
Polish.\n\
kvrctl does the same from a script: back up, restore, compare, report and\n\
watch a controller.\n\
kvrsim, installed with them, plays a KVR-210 on a pseudo-terminal for\n\
trying the programs and for training without hardware.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (Yes/No, file dialogs) in Polish like the rest of the
# program, and the SQLite driver the journal loads at run time (which
# dpkg-shlibdeps cannot see); it adds the linked libraries to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6sql6-sqlite")
# A native Wayland window; without it Qt uses XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
