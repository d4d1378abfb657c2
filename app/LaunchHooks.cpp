/*
 * Keeps the process-wide hook registry and answers two questions through it, falling back to a
 * plain default when the slot is empty.
 */
#include "app/LaunchHooks.h"

#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

LaunchHooks& launchHooks() {
    static LaunchHooks hooks;
    return hooks;
}

bool isOnboardingCompleted() {
    if (launchHooks().isOnboardingCompleted) return launchHooks().isOnboardingCompleted();
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    return defaults.boolValue(QString::fromLatin1(kOnboardingCompletedKey), false);
}

void runStandardRefresh(std::function<void()> done) {
    if (launchHooks().standardRefresh) {
        // The hook always gets a callable function, so it may call it without a check.
        launchHooks().standardRefresh(done ? std::move(done) : [] {});
        return;
    }
    if (done) done();
}

}  // namespace corvane
