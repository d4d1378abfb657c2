#pragma once
// The usage refresh's silent renewal of a ChatGPT session through the
// refresh-token grant, and the connection audit log as the sign-in reports
// to it.

#include <memory>

#include "app/refresh/RefreshServices.h"
#include "app/signin/OpenAiOAuth.h"
#include "shared/privacy/ConnectionAudit.h"

namespace corvane {

class OpenAiTokenRenewal final : public ChatGptTokenRenewal {
public:
    explicit OpenAiTokenRenewal(OpenAiOAuth::Environment environment) : environment_(std::move(environment)) {}
    // Blocking. A failed grant is logged by its kind and gives no result.
    std::optional<RefreshTokenResult> renew(const std::string& refreshToken) override;

private:
    OpenAiOAuth::Environment environment_;
};

// Hands entries from any thread to the audit log on the main thread. The log
// must outlive the recorder.
class AuditLogRecorder final : public ConnectionAuditRecorder {
public:
    explicit AuditLogRecorder(ConnectionAuditLog& log) : log_(log) {}
    void record(const std::string& host, const std::string& purpose, const std::string& outcome,
                std::optional<int> statusCode) override;

private:
    ConnectionAuditLog& log_;
};

}  // namespace corvane
