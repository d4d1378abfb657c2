#include "core/connectors/vault_items.h"

namespace corvane_connectors {

namespace {
// Absent: empty optional inside the result.
ConnectorResult<std::optional<std::string>> lookup(const corvane_secrets::VaultRef& vault, std::string_view itemName) {
    auto got = vault.get(itemName);
    if (auto* err = std::get_if<corvane_secrets::VaultError>(&got))
        return ConnectorError::providerError("vault: " + err->display());
    auto& found = std::get<std::optional<corvane_secrets::Secret>>(got);
    if (!found) return std::optional<std::string>{};
    return std::optional<std::string>{found->expose()};
}
}  // namespace

ConnectorResult<std::string> read_vault_item(const corvane_secrets::VaultRef& vault, std::string_view itemName) {
    auto r = lookup(vault, itemName);
    if (!r) return r.error();
    if (!r.value()) return ConnectorError::missingCredential(std::string(itemName));
    return std::move(*r.value());
}

std::optional<std::string> read_optional_vault_item(const corvane_secrets::VaultRef& vault, std::string_view itemName) {
    auto r = lookup(vault, itemName);
    if (!r || !r.value() || r.value()->empty()) return std::nullopt;
    return std::move(*r.value());
}

ConnectorResult<std::string> read_openai_key(const corvane_secrets::VaultRef& vault) {
    auto admin = lookup(vault, vault_items::openaiAdminApiKey);
    if (!admin) return admin.error();
    if (admin.value()) return std::move(*admin.value());
    auto plain = lookup(vault, vault_items::openaiApiKey);
    if (!plain) return plain.error();
    if (plain.value()) return std::move(*plain.value());
    return ConnectorError::missingCredential(std::string(vault_items::openaiAdminApiKey));
}

}  // namespace corvane_connectors
