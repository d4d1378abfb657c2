#include "app/refresh/FailureTexts.h"

namespace corvane::refresh {

namespace {

bool startsWith(const std::optional<std::string>& text, const char* prefix) {
    return text && text->rfind(prefix, 0) == 0;
}

bool contains(const std::optional<std::string>& text, const char* part) {
    return text && text->find(part) != std::string::npos;
}

// The core's own words after its kind prefix ("auth insufficient: ...").
std::string afterPrefix(const std::string& detail) {
    const auto colon = detail.find(": ");
    return colon == std::string::npos ? detail : detail.substr(colon + 2);
}

}  // namespace

std::string errorMessage(const std::string& kind, const std::string& providerName,
                         const std::optional<std::string>& detail) {
    // A key of the wrong sort: the core says which one the endpoint needs
    // and where it is made.
    if (kind == "auth" && contains(detail, "Use an Admin API key"))
        return "admin key needed — " + afterPrefix(*detail);
    if (kind == "auth" && contains(detail, "needs a management key"))
        return "management key needed — " + afterPrefix(*detail);
    // A success status with an error object: the provider's own words.
    if (kind == "provider" && contains(detail, "answered with an error: ")) return afterPrefix(*detail);
    // The core's detail tells a rejected key (401) from one without the
    // permission (403), and names the network failure (a time-out, TLS).
    if (kind == "auth" && startsWith(detail, "auth expired"))
        return "auth rejected — " + providerName + " refused the key (HTTP 401); reconnect " + providerName +
               " with a valid billing/admin key";
    if (kind == "auth" && startsWith(detail, "auth insufficient"))
        return "auth insufficient — " + providerName +
               " accepted the key but it lacks billing permission (HTTP 403); reconnect " + providerName +
               " with a billing/admin key";
    if (kind == "auth") return "auth insufficient or expired — reconnect " + providerName + " with a billing/admin key";
    if (kind == "bot_check") return botCheckFailureMessage(providerName);
    if (kind == "network" && startsWith(detail, "network error: ") && detail->size() > 15)
        return "network error — " + detail->substr(15) + " — check your connection and retry";
    if (kind == "network") return "network error — check your connection and retry";
    if (kind == "parse") return "response parse error — " + providerName + " returned an unsupported data shape";
    if (kind == "missing_credential") return "missing credential — reconnect " + providerName;
    return detail ? *detail : "provider error — retry or reconnect";
}

std::string subscriptionFailureMessage(const std::string& providerName, const std::string& kind,
                                       const std::string& authText, const std::optional<std::string>& detail) {
    static const std::string stale = " — usage may be stale. Will retry automatically.";
    if (kind == "auth") return authText;
    if (kind == "bot_check") return botCheckFailureMessage(providerName);
    if (kind == "parse") return providerName + " returned unexpected data — usage may be stale. An app update may be needed.";
    if (kind == "network" && startsWith(detail, "network error: ") && detail->size() > 15)
        return "Network issue — " + detail->substr(15) + " — will retry automatically.";
    if (kind == "network") return "Network issue — will retry automatically.";
    if (kind == "missing_credential") return "Missing " + providerName + " credentials — reconnect " + providerName + ".";
    if (startsWith(detail, "rate limited"))
        return "rate limited — " + providerName + " is limiting requests (HTTP 429)" + stale;
    if (startsWith(detail, "provider unavailable"))
        return "provider unavailable — " + providerName + " returned 5xx" + stale;
    // "provider error: HTTP 302 Found": the status and its phrase, nothing the
    // provider sent.
    if (startsWith(detail, "provider error: HTTP ") && detail->size() > 16)
        return providerName + " service issue: " + detail->substr(16) + stale;
    return providerName + " service issue" + stale;
}

std::string botCheckFailureMessage(const std::string& serviceName) {
    return "bot check — " + serviceName + " refused the automated request; Corvane will try again later.";
}

}  // namespace corvane::refresh
