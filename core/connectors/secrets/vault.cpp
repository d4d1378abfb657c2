#include "core/connectors/secrets/vault.h"

#include <openssl/crypto.h>

namespace corvane_secrets {

void Secret::wipe() noexcept {
    if (!value_.empty()) OPENSSL_cleanse(value_.data(), value_.size());
    value_.clear();
}

Secret& Secret::operator=(const Secret& other) {
    if (this != &other) {
        wipe();
        value_ = other.value_;
    }
    return *this;
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        wipe();
        value_ = std::move(other.value_);
        other.wipe();
    }
    return *this;
}

std::string VaultError::display() const {
    if (kind_ == Kind::LockPoisoned) return "vault lock poisoned";
    return "io: " + text_;
}

template <class F>
auto InMemoryVault::locked(F&& work) const -> decltype(work()) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (poisoned_) return VaultError::lockPoisoned();
    try {
        return work();
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

VaultResult<std::optional<Secret>> InMemoryVault::get(std::string_view key) const {
    return locked([&]() -> VaultResult<std::optional<Secret>> {
        auto it = items_.find(std::string(key));
        if (it == items_.end()) return std::optional<Secret>{};
        return std::optional<Secret>{it->second};
    });
}

VaultResult<VaultOk> InMemoryVault::set(std::string_view key, const Secret& secret) const {
    return locked([&]() -> VaultResult<VaultOk> {
        items_.insert_or_assign(std::string(key), secret);
        return VaultOk{};
    });
}

VaultResult<VaultOk> InMemoryVault::remove(std::string_view key) const {
    return locked([&]() -> VaultResult<VaultOk> {
        items_.erase(std::string(key));
        return VaultOk{};
    });
}

VaultResult<std::vector<std::string>> InMemoryVault::list() const {
    return locked([&]() -> VaultResult<std::vector<std::string>> {
        std::vector<std::string> keys;
        keys.reserve(items_.size());
        for (const auto& [k, v] : items_) keys.push_back(k);
        return keys;
    });
}

}  // namespace corvane_secrets
