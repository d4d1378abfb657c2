#pragma once
// The Claude.ai cookie paste sheet's service: the session cookie and the
// organisation id, their tests and texts, and the save's keyring steps
// (session cookie, then organisation id).

#include <QString>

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

}  // namespace corvane
