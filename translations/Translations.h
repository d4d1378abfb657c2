#pragma once
// Loads the compiled Polish texts when the interface language is Polish.

class QCoreApplication;

namespace corvane {

// Installs the translator on the application; false when English is used
// (or the Polish texts are not linked into this executable).
bool installTranslations(QCoreApplication& app);

}  // namespace corvane
