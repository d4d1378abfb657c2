#include "app/signin/OpenAiTokenRenewal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "shared/shell/AppLog.h"

namespace corvane {

std::optional<RefreshTokenResult> OpenAiTokenRenewal::renew(const std::string& refreshToken) {
    try {
        auto result = OpenAiOAuth::refresh(environment_, refreshToken);
        return RefreshTokenResult{std::move(result.accessToken), std::move(result.refreshToken),
                                  std::move(result.accountId)};
    } catch (const std::exception& e) {
        AppLog::error("token refresh failed: " + logDescription(e), "oauth");
        return std::nullopt;
    }
}

void AuditLogRecorder::record(const std::string& host, const std::string& purpose, const std::string& outcome,
                              std::optional<int>) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [log = &log_, host, purpose, outcome] { log->record(host, purpose, outcome); }, Qt::QueuedConnection);
}

}  // namespace corvane
