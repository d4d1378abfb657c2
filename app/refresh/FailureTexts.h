#pragma once
// The texts a failed refresh leaves in a provider's error field. English in
// every interface language.

#include <optional>
#include <string>

namespace corvane::refresh {

// An API account's spend error for an error kind of the core.
std::string errorMessage(const std::string& kind, const std::string& providerName,
                         const std::optional<std::string>& detail);
// A subscription's usage error; `detail` is the text for "auth".
std::string subscriptionFailureMessage(const std::string& providerName, const std::string& kind,
                                       const std::string& detail);

}  // namespace corvane::refresh
