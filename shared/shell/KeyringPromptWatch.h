#pragma once
// Follows the keyring's unlock prompt that a call stopped waiting for at its
// limit: while one is out, looks for the person's answer every interval (a
// look never waits on the keyring) and tells it once, on the thread the
// watch lives on. No timer runs while none is out. One watch per process:
// it is what the keychain tells when a prompt is left out.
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

    // Whether it looks for an answer now (a prompt is out).
    bool watching() const;

signals:
    void answered(const corvane::KeychainVault::UnlockAnswer& answer);

private:
    void look();

    QTimer* timer_;
};

}  // namespace corvane
