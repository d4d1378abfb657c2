// How connectors read their secrets from a vault, and the item names they use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/connectors/connector_error.h"
#include "core/connectors/secrets/vault.h"

namespace corvane_connectors {

namespace vault_items {
inline constexpr std::string_view claudeAiSessionCookie = "claude_ai_session_cookie";
inline constexpr std::string_view claudeAiOrgId = "claude_ai_org_id";
inline constexpr std::string_view chatgptAccessToken = "chatgpt_access_token";
inline constexpr std::string_view chatgptAccountId = "chatgpt_account_id";
inline constexpr std::string_view openaiAdminApiKey = "openai_admin_api_key";
inline constexpr std::string_view openaiApiKey = "openai_api_key";
inline constexpr std::string_view anthropicAdminApiKey = "anthropic_admin_api_key";
inline constexpr std::string_view openrouterApiKey = "openrouter_api_key";
}  // namespace vault_items

// A vault failure is ProviderError "vault: ...", an absent item MissingCredential.
ConnectorResult<std::string> read_vault_item(const corvane_secrets::VaultRef& vault, std::string_view itemName);

// An item that may be missing: a vault failure, an absent key or an empty text
// all read as "none" (the ChatGPT account identifier).
std::optional<std::string> read_optional_vault_item(const corvane_secrets::VaultRef& vault, std::string_view itemName);

// The admin key, else the plain API key; both absent names the admin key.
ConnectorResult<std::string> read_openai_key(const corvane_secrets::VaultRef& vault);

}  // namespace corvane_connectors
