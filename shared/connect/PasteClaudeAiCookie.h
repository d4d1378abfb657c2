#pragma once
// The Claude.ai cookie paste sheet's service: the session cookie and the
// organisation id, their tests and texts, and the save's keyring steps
// (session cookie, then organisation id).

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/connect/PasteCredential.h"

namespace corvane {

namespace claude_prefix {
// The vendor's general key prefix and its session-key prefix.
inline constexpr const char* general = "sk-ant-";
inline constexpr const char* session = "sk-ant-sid01-";
}  // namespace claude_prefix

// Trimmed, at least 40 perceived characters, starting with the session-key
// prefix or the general key prefix.
bool isLikelySessionKey(const QString& text);

const PasteCredentialService& claudeAiCookiePaste();

// The organisation of a cookie left without one: the core's look-up, and
// what the sheet says of its answer (which organisation it took and why, or
// why none was found and where the id is). Several with a subscription are
// offered to choose from, the stored organisation selected when it is one
// of them, else the highest plan.
using ClaudeOrganizationSearch = std::function<ClaudeAiOrganizationLookup(const std::string& cookie)>;
// The organisation stored now, if any (blocking: read off the GUI thread).
using StoredClaudeOrganization = std::function<std::optional<std::string>()>;
std::optional<std::string> storedClaudeOrganization();
OwnerIdLookup claudeOrganizationLookup(const ClaudeAiOrganizationLookup& found,
                                       const std::optional<std::string>& storedOrgId = std::nullopt);
OwnerIdFinder claudeOrganizationFinder(ClaudeOrganizationSearch search,
                                       StoredClaudeOrganization stored = storedClaudeOrganization);
// "Claude Max 20x" for "max20x".
QString claudePlanName(const std::string& planHint);

}  // namespace corvane
