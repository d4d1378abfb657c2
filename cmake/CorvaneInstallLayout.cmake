# Where an installed Corvane keeps its files (GNUInstallDirs), known before
# the targets are defined: the program is compiled with the path from its
# executable to its private library folder, so it finds its browser
# process wherever the package puts it (a multi-arch library folder under
# /usr, plain lib/ under another prefix).
include(GNUInstallDirs)
set(CORVANE_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/corvane)
file(RELATIVE_PATH CORVANE_PRIVATE_LIBDIR_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/corvane)
