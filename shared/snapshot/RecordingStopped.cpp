/*
 * Turns the current app-group lock failure, if there is one, into a single translated sentence for
 * display.
 */
#include "shared/snapshot/RecordingStopped.h"

#include <QCoreApplication>

#include "shared/snapshot/AppGroupStateLock.h"

namespace corvane::recording_stopped {

std::optional<QString> text() {
    const auto failure = app_group_state_lock::currentFailure();
    if (!failure) return std::nullopt;
    const char* text = failure->isFolder
                           ? "Recording stopped: Corvane cannot use %1 (%2). Usage, history and widgets are not "
                             "updated until it is a folder you can write to."
                           : "Recording stopped: Corvane cannot use %1 (%2). Usage, history and widgets are not "
                             "updated until it is a file you can read and write.";
    // The untranslated literal is the lookup key, so the placeholders are filled in afterwards.
    // The two-argument arg replaces both in one pass, so a "%2" inside the path stays as it is.
    return QCoreApplication::translate("RecordingStopped", text)
        .arg(QString::fromStdString(failure->file.string()), QString::fromStdString(failure->detail));
}

}  // namespace corvane::recording_stopped
