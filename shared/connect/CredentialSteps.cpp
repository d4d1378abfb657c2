#include "shared/connect/CredentialSteps.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <exception>
#include <thread>

#include "shared/shell/KeychainVault.h"

namespace corvane {

void KeychainCredentialStore::write(const std::string& key, const std::string& value) {
    KeychainVault::write(key, value);
}

void KeychainCredentialStore::remove(const std::string& key) { KeychainVault::remove(key); }

std::optional<std::string> applyCredentialSteps(CredentialStore& store, const std::vector<CredentialStep>& steps) {
    for (const auto& step : steps) {
        try {
            if (step.action == CredentialStep::Action::write) store.write(step.key, step.value);
            else store.remove(step.key);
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
    std::thread([store = std::move(store), steps = std::move(steps), done = std::move(done)]() mutable {
        auto failure = applyCredentialSteps(*store, steps);
        // Moved into the posted call so the last reference to whatever `done`
        // holds is dropped on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), failure = std::move(failure)]() mutable {
                auto call = std::move(done);
                call(std::move(failure));
            },
            Qt::QueuedConnection);
    }).detach();
}

DelayedCall mainThreadDelayedCall() {
    return [](int milliseconds, std::function<void()> action) {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(action));
    };
}

}  // namespace corvane
