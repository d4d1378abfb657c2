#include "app/refresh/FailureTexts.h"

namespace corvane::refresh {

std::string errorMessage(const std::string& kind, const std::string& providerName,
                         const std::optional<std::string>& detail) {
    if (kind == "auth") return "auth insufficient or expired — reconnect " + providerName + " with a billing/admin key";
    if (kind == "network") return "network error — check your connection and retry";
    if (kind == "parse") return "response parse error — " + providerName + " returned an unsupported data shape";
    if (kind == "missing_credential") return "missing credential — reconnect " + providerName;
    return detail ? *detail : "provider error — retry or reconnect";
}

std::string subscriptionFailureMessage(const std::string& providerName, const std::string& kind,
                                       const std::string& detail) {
    if (kind == "auth") return detail;
    if (kind == "parse") return providerName + " returned unexpected data — usage may be stale. An app update may be needed.";
    if (kind == "network") return "Network issue — will retry automatically.";
    if (kind == "missing_credential") return "Missing " + providerName + " credentials — reconnect " + providerName + ".";
    return providerName + " service issue — usage may be stale. Will retry automatically.";
}

}  // namespace corvane::refresh
