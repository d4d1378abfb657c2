#pragma once
// Reports of response shapes the core did not expect: logged once per slug
// per run and once per fingerprint ever.

#include <string>
#include <vector>

#include "platform/qt/user_defaults.h"

namespace corvane::refresh {

inline constexpr const char* schemaDriftDefaultsKey = "corvane.diagnostics.schemaDriftReported.v1";
inline constexpr std::size_t schemaDriftFingerprintLimit = 64;

// `appVersion` as appVersionString gives it.
void reportSchemaDrift(const std::string& slug, const std::string& providerName, const std::vector<std::string>& notes,
                       const std::string& appVersion = "?+?");
std::string appVersionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);
std::string schemaDriftFingerprint(const std::string& slug, const std::vector<std::string>& notes,
                                   const std::string& appVersion);
bool recordSchemaDriftFingerprint(const std::string& fingerprint, platform::UserDefaults& defaults);
// Forgets which slugs this run has considered; tests only.
void resetSchemaDriftSession();

}  // namespace corvane::refresh
