#include "app/services/KeyringUnlockFollow.h"

#include <QPointer>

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
    if (answer.failure) return;
    QPointer<KeyringUnlockFollow> self(this);
    refresh_.run([self] {
        // One already walking was joined, and may have met the prompt before
        // its answer came: then once more, unless a new prompt is out.
        if (!self || KeychainVault::unlockPromptLeftOut()) return;
        const auto problem = ProviderFailure::keyringProblem(self->store_.providers());
        if (problem && problem->kind == ProviderFailureKind::keyringWaiting) self->refresh_.run();
    });
}

}  // namespace corvane

#include "moc_KeyringUnlockFollow.cpp"
