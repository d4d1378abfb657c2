/*
 * Lists the paths where a helper executable may lie, starting from the folder of the running
 * program; the step to the private library folder is a macro fixed when the build is configured.
 */
#include "app/InstallLayout.h"

#ifndef CORVANE_PRIVATE_LIBDIR_FROM_BINDIR
#error "CORVANE_PRIVATE_LIBDIR_FROM_BINDIR comes from cmake/CorvaneInstallLayout.cmake"
#endif

namespace corvane::install_layout {

QString privateLibraryFolderFromExecutable() { return QStringLiteral(CORVANE_PRIVATE_LIBDIR_FROM_BINDIR); }

QStringList browserCandidates(const QString& executableFolder) {
    const QString name = QStringLiteral("corvane-browser");
    // With "/usr/bin" and "../lib/corvane" the entries are "/usr/bin/corvane-browser" and
    // "/usr/bin/../lib/corvane/corvane-browser"; the ".." stays in the text.
    return {executableFolder + QLatin1Char('/') + name,
            executableFolder + QLatin1Char('/') + privateLibraryFolderFromExecutable() + QLatin1Char('/') + name};
}

QStringList widgetHostCandidates(const QString& executableFolder) {
    const QString name = QStringLiteral("corvane-widget");
    return {executableFolder + QLatin1Char('/') + name, executableFolder + QStringLiteral("/../widget/") + name};
}

}  // namespace corvane::install_layout
