#pragma once
// Follows the keyring's unlock prompt: whether one is open, waiting for the
// person (told when that changes), and, for one a call stopped waiting for
// at its limit, the person's answer, looked for every interval while it is
// out (a look never waits on the keyring) and told once. Everything is told
// on the thread the watch lives on; no timer runs while no prompt is left
// out. One watch per process: it is what the keychain tells of its prompts.
#include <chrono>

#include <QObject>

#include "shared/shell/KeychainVault.h"

class QTimer;

namespace corvane {

class KeyringPromptWatch : public QObject {
    Q_OBJECT
public:
    explicit KeyringPromptWatch(std::chrono::milliseconds interval = std::chrono::seconds(1),
                                QObject* parent = nullptr);
    ~KeyringPromptWatch() override;
    KeyringPromptWatch(const KeyringPromptWatch&) = delete;
    KeyringPromptWatch& operator=(const KeyringPromptWatch&) = delete;

    // Whether a prompt is open now, as last told.
    bool open() const { return open_; }
    // Whether it looks for an answer now (a prompt is left out).
    bool watching() const;

signals:
    void openChanged();
    void answered(const corvane::KeychainVault::UnlockAnswer& answer);

private:
    void follow();
    void look();
    void noteOpen();

    QTimer* timer_;
    bool open_ = false;
};

}  // namespace corvane
