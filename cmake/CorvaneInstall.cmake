# What `cmake --install` puts where (GNUInstallDirs; the layout is fixed in
# CorvaneInstallLayout.cmake): the program and the desktop widget host, the
# core library and the browser process the program starts in a private
# library folder, the two
# desktop entries, the theme icons, the AppStream metadata, the manual pages
# and the package's copyright and changelog.
#
# The core stays one shared library that both executables load from the
# private folder through an $ORIGIN-relative run path: one copy of its code
# on disk and in memory for the two processes, and the same library whose
# exported entry points the tests check. Nothing is installed for building
# against Corvane (no headers, no link library), so the folder is private.

set(corvane_runpath "$ORIGIN/${CORVANE_PRIVATE_LIBDIR_FROM_BINDIR}")
set_target_properties(corvane corvane-widget PROPERTIES INSTALL_RPATH "${corvane_runpath}")

install(TARGETS corvane corvane-widget RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS corvane_core LIBRARY DESTINATION ${CORVANE_INSTALL_PRIVATE_LIBDIR})
install(TARGETS corvane-browser RUNTIME DESTINATION ${CORVANE_INSTALL_PRIVATE_LIBDIR})

install(FILES ${PROJECT_SOURCE_DIR}/app/dev.fennory.corvane.desktop
  ${PROJECT_SOURCE_DIR}/widget/dev.fennory.corvane.widget.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/dev.fennory.corvane.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CORVANE_ICON_FOLDER}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_BINARY_DIR}/packaging/corvane.1.gz ${PROJECT_BINARY_DIR}/packaging/corvane-widget.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvane)
