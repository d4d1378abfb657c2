#pragma once
// The texts a failed refresh leaves in a provider's error field. English in
// every interface language.

#include <optional>
#include <string>

namespace corvane::refresh {

// An API account's spend error for an error kind of the core.
std::string errorMessage(const std::string& kind, const std::string& providerName,
                         const std::optional<std::string>& detail);
// A subscription's usage error; `authText` is the text for "auth". `detail`
// is the core's own text of the failure ("rate limited: …", "network error:
// …"): it names a rate limit, a 5xx, another HTTP status, a time-out or a
// TLS failure the way the API accounts' texts do, without words that ask to
// sign in again.
std::string subscriptionFailureMessage(const std::string& providerName, const std::string& kind,
                                       const std::string& authText,
                                       const std::optional<std::string>& detail = std::nullopt);
// The kind "bot_check": `serviceName` ("Claude.ai") turned the request away
// with its bot check. Neither a sign-in nor a key can change that, so the
// text asks for nothing; the next refresh tries again.
std::string botCheckFailureMessage(const std::string& serviceName);

}  // namespace corvane::refresh
