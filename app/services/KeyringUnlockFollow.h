#pragma once
// The person's answer to an unlock prompt a refresh stopped waiting for,
// taken as soon as it comes: an unlock starts the refresh that reads the
// keys at once; a refusal, or a keyring service that went away, is said
// where the wait was said, and nobody is asked again until the person's next
// refresh or Retry.
#include <chrono>

#include <QObject>

#include "shared/shell/KeyringPromptWatch.h"

namespace corvane {

class ProviderStore;
class StandardRefresh;

class KeyringUnlockFollow : public QObject {
    Q_OBJECT
public:
    KeyringUnlockFollow(ProviderStore& store, StandardRefresh& refresh,
                        std::chrono::milliseconds interval = std::chrono::seconds(1), QObject* parent = nullptr);

    KeyringPromptWatch& watch() { return watch_; }
    const KeyringPromptWatch& watch() const { return watch_; }

private:
    void take(const KeychainVault::UnlockAnswer& answer);

    ProviderStore& store_;
    StandardRefresh& refresh_;
    KeyringPromptWatch watch_;
};

}  // namespace corvane
