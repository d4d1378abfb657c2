#pragma once
// Where the program finds the files installed beside it, relative to the
// folder of its executable: the layout is fixed when the tree is configured
// (a multi-arch library folder under /usr, lib/ under other prefixes).

#include <QString>
#include <QStringList>

namespace corvane::install_layout {

// The path from the executable's folder to the private library folder, as
// configured ("../lib/x86_64-linux-gnu/corvane").
QString privateLibraryFolderFromExecutable();

// Where the browser process's executable (corvane-browser) may be, first
// match wins: beside the executable (the build tree), then the private
// library folder.
QStringList browserCandidates(const QString& executableFolder);

// Where the desktop widget host may be: beside the executable (installed),
// then in the build tree's widget folder.
QStringList widgetHostCandidates(const QString& executableFolder);

}  // namespace corvane::install_layout
