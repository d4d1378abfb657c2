#include "shared/connect/CredentialSteps.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

#include "shared/shell/KeychainVault.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

std::string keyringFailureWords(const KeychainVault::KeychainError& error) {
    auto tr = [](const char* text) { return QCoreApplication::translate("CredentialSteps", text).toStdString(); };
    switch (error.reason()) {
        case KeychainVault::KeychainError::Reason::locked: return tr("the keyring is locked \u2014 unlock it and try again");
        case KeychainVault::KeychainError::Reason::noService:
            return tr("no keyring service is running on this desktop \u2014 install or start GNOME Keyring or KDE "
                      "Wallet, then try again");
        case KeychainVault::KeychainError::Reason::notAnswering:
            return tr("the keyring did not answer in time \u2014 try again");
        case KeychainVault::KeychainError::Reason::waitingForUnlock:
            return tr("the keyring's unlock prompt is waiting for you \u2014 unlock it, then try again");
        case KeychainVault::KeychainError::Reason::stopped:
            return tr("the keyring service stopped \u2014 start it again, then try again");
        case KeychainVault::KeychainError::Reason::other: break;
    }
    return error.text();
}

void KeychainCredentialStore::write(const std::string& key, const std::string& value) {
    KeychainVault::write(key, value);
}

void KeychainCredentialStore::remove(const std::string& key) { KeychainVault::remove(key); }

void KeychainCredentialStore::askAgain() { KeychainVault::askAgain(); }

std::optional<std::string> applyCredentialSteps(CredentialStore& store, const std::vector<CredentialStep>& steps) {
    store.askAgain();
    for (const auto& step : steps) {
        try {
            if (step.action == CredentialStep::Action::write) store.write(step.key, step.value);
            else store.remove(step.key);
        } catch (const KeychainVault::KeychainError& e) {
            return keyringFailureWords(e);
        } catch (const std::exception& e) {
            return std::string(e.what());
        } catch (...) {
            return std::string("unknown error");
        }
    }
    return std::nullopt;
}

void applyCredentialStepsOffMain(std::shared_ptr<CredentialStore> store, std::vector<CredentialStep> steps,
                                 std::function<void(std::optional<std::string>)> done) {
    // The last reference to whatever `done` holds is dropped on the main thread.
    runOffGuiThread(
        "credential steps", nullptr,
        [store = std::move(store), steps = std::move(steps)] { return applyCredentialSteps(*store, steps); },
        std::move(done));
}

DelayedCall mainThreadDelayedCall() {
    return [](int milliseconds, std::function<void()> action) {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(action));
    };
}

}  // namespace corvane
