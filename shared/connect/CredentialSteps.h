#pragma once
// How connection sheets store what they captured: keychain writes and
// removals in a fixed order, each started only after the one before it
// succeeded, stopping at the first failure without rolling back.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/shell/KeychainVault.h"

namespace corvane {

// Keychain items by key. Blocking; both throw an exception whose what() is
// the user-facing description of the failure.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual void write(const std::string& key, const std::string& value) = 0;
    // A missing item is no failure.
    virtual void remove(const std::string& key) = 0;
    // Before a save: a keyring that refused its unlock or did not answer
    // is asked again.
    virtual void askAgain() {}
};

class KeychainCredentialStore final : public CredentialStore {
public:
    void write(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
    void askAgain() override;
};

struct CredentialStep {
    enum class Action { write, remove };
    Action action = Action::write;
    std::string key;
    std::string value;

    static CredentialStep write(std::string key, std::string value) {
        return {Action::write, std::move(key), std::move(value)};
    }
    static CredentialStep remove(std::string key) { return {Action::remove, std::move(key), {}}; }
    bool operator==(const CredentialStep&) const = default;
};

// The words a sheet shows after its own ("Could not delete: …") for a
// keyring failure: what became of the keyring, never its status.
std::string keyringFailureWords(const KeychainVault::KeychainError& error);

// Asks the keyring again, then runs the steps in order; the description of
// the first failure, or none.
std::optional<std::string> applyCredentialSteps(CredentialStore& store, const std::vector<CredentialStep>& steps);

// The same on a worker thread; `done` runs on the main thread afterwards.
// The steps run to their end whatever happens to the caller meanwhile.
void applyCredentialStepsOffMain(std::shared_ptr<CredentialStore> store, std::vector<CredentialStep> steps,
                                 std::function<void(std::optional<std::string> failure)> done);

// Starts a usage refresh through the one refresh gate, or joins the one in
// flight; `done` runs on the main thread when it has ended.
using UsageRefreshRunner = std::function<void(std::function<void()> done)>;

// Runs `action` on the main thread after `milliseconds`; the sheets' timed
// steps go through it so tests can see and fire them.
using DelayedCall = std::function<void(int milliseconds, std::function<void()> action)>;
DelayedCall mainThreadDelayedCall();

}  // namespace corvane
