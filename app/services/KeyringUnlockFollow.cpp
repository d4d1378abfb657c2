#include "app/services/KeyringUnlockFollow.h"

#include "app/services/ShellServices.h"
#include "shared/model/ProviderFailure.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

KeyringUnlockFollow::KeyringUnlockFollow(ProviderStore& store, StandardRefresh& refresh,
                                         std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), store_(store), refresh_(refresh), watch_(interval) {
    connect(&watch_, &KeyringPromptWatch::answered, this, &KeyringUnlockFollow::take);
}

void KeyringUnlockFollow::take(const KeychainVault::UnlockAnswer& answer) {
    // The wait the last refresh stored is over either way; the figures and
    // their times stay as they were until a refresh reads anew.
    std::vector<Provider> providers = store_.providers();
    if (ProviderFailure::answerKeyringWait(providers, answer.failure)) store_.setProviders(std::move(providers));
    // A refusal stands until the person asks again: a refresh now would ask
    // them a second time.
    if (!answer.failure) refresh_.run();
}

}  // namespace corvane

#include "moc_KeyringUnlockFollow.cpp"
