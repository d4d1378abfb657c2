#include "shared/shell/KeyringPromptWatch.h"

#include <QMetaObject>
#include <QTimer>

namespace corvane {

KeyringPromptWatch::KeyringPromptWatch(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)) {
    timer_->setObjectName(QStringLiteral("keyring-prompt-watch"));
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, &KeyringPromptWatch::look);
    // Told on the worker thread that stopped waiting; looked after here.
    KeychainVault::setUnlockLeftOutListener([this] {
        QMetaObject::invokeMethod(
            this, [this] { if (!timer_->isActive()) timer_->start(); }, Qt::QueuedConnection);
    });
    // One left out before the watch was made.
    if (KeychainVault::unlockPromptLeftOut()) timer_->start();
}

KeyringPromptWatch::~KeyringPromptWatch() {
    // Returns once no call tells the watch any more; what was queued goes with it.
    KeychainVault::setUnlockLeftOutListener({});
}

bool KeyringPromptWatch::watching() const { return timer_->isActive(); }

void KeyringPromptWatch::look() {
    // Whether one is out first: an answer that comes between the two is then
    // taken now rather than lost with the timer.
    const bool out = KeychainVault::unlockPromptLeftOut();
    const auto answer = KeychainVault::takeUnlockAnswer();
    if (!out) timer_->stop();
    if (answer) emit answered(*answer);
}

}  // namespace corvane

#include "moc_KeyringPromptWatch.cpp"
