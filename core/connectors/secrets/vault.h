// Per-call credential vault: the caller copies the secrets one call needs into
// a fresh vault and drops it afterwards, so secrets live in the core only for
// the length of that call.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace corvane_secrets {

// One owned secret text. Wiped when destroyed; never printed.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string value) : value_(std::move(value)) {}
    Secret(const Secret&) = default;
    Secret(Secret&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
    Secret& operator=(const Secret& other);
    Secret& operator=(Secret&& other) noexcept;
    ~Secret() { wipe(); }

    const std::string& expose() const { return value_; }
    bool empty() const { return value_.empty(); }
    bool operator==(const Secret&) const = default;

private:
    void wipe() noexcept;
    std::string value_;
};

class VaultError {
public:
    enum class Kind { Io, LockPoisoned };
    static VaultError io(std::string text) { return VaultError(Kind::Io, std::move(text)); }
    static VaultError lockPoisoned() { return VaultError(Kind::LockPoisoned, {}); }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    std::string display() const;
    bool operator==(const VaultError&) const = default;

private:
    VaultError(Kind k, std::string t) : kind_(k), text_(std::move(t)) {}
    Kind kind_;
    std::string text_;
};

// Outcome of a vault operation: a value or a VaultError.
template <class T>
using VaultResult = std::variant<T, VaultError>;
struct VaultOk {
    bool operator==(const VaultOk&) const = default;
};

class VaultRef {
public:
    virtual ~VaultRef() = default;
    // Absent key: an empty optional.
    virtual VaultResult<std::optional<Secret>> get(std::string_view key) const = 0;
    virtual VaultResult<VaultOk> set(std::string_view key, const Secret& secret) const = 0;
    // An absent key is no error.
    virtual VaultResult<VaultOk> remove(std::string_view key) const = 0;
    // Unspecified order.
    virtual VaultResult<std::vector<std::string>> list() const = 0;
};

// Thread-safe map behind one lock. If an operation ends by an exception while
// holding the lock, the vault is poisoned and refuses everything afterwards.
class InMemoryVault final : public VaultRef {
public:
    InMemoryVault() = default;
    InMemoryVault(const InMemoryVault&) = delete;
    InMemoryVault& operator=(const InMemoryVault&) = delete;

    VaultResult<std::optional<Secret>> get(std::string_view key) const override;
    VaultResult<VaultOk> set(std::string_view key, const Secret& secret) const override;
    VaultResult<VaultOk> remove(std::string_view key) const override;
    VaultResult<std::vector<std::string>> list() const override;

private:
    template <class F>
    auto locked(F&& work) const -> decltype(work());

    mutable std::mutex mutex_;
    mutable bool poisoned_ = false;
    mutable std::unordered_map<std::string, Secret> items_;
};

}  // namespace corvane_secrets
