#include "app/sync/SyncDaemonPublisherAccountBinding.h"

#include <QString>

namespace corvane::sync {

std::optional<std::string> trimmedPublisherAccountId(std::string_view text) {
    // QString::trimmed() removes every Unicode space and line separator.
    const QString trimmed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

}  // namespace corvane::sync
