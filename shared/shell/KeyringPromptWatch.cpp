#include "shared/shell/KeyringPromptWatch.h"

#include "shared/shell/OffGuiThread.h"

#include <QTimer>

namespace corvane {

KeyringPromptWatch::KeyringPromptWatch(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)) {
    timer_->setObjectName(QStringLiteral("keyring-prompt-watch"));
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, &KeyringPromptWatch::look);
    // Told on the thread of the call that asks; looked after here. Handed
    // over under a mutex the thread sanitizer sees, since Qt's queue alone
    // is invisible to it.
    KeychainVault::setUnlockPromptListener([this] { postToReceiver(this, [this] { follow(); }); });
    // One opened or left out before the watch was made.
    follow();
}

KeyringPromptWatch::~KeyringPromptWatch() {
    // Returns once no call tells the watch any more; what was queued goes with it.
    KeychainVault::setUnlockPromptListener({});
}

bool KeyringPromptWatch::watching() const { return timer_->isActive(); }

void KeyringPromptWatch::follow() {
    // A look now, and every interval while a prompt is left out; an answer
    // another call took in meanwhile is told all the same.
    if (!timer_->isActive()) timer_->start();
    look();
}

void KeyringPromptWatch::look() {
    // Whether one is out first: an answer that comes between the two is then
    // taken now rather than lost with the timer.
    const bool out = KeychainVault::unlockPromptLeftOut();
    const auto answer = KeychainVault::takeUnlockAnswer();
    if (!out) timer_->stop();
    noteOpen();
    if (answer) emit answered(*answer);
}

void KeyringPromptWatch::noteOpen() {
    const bool open = KeychainVault::unlockPromptOpen();
    if (open == open_) return;
    open_ = open;
    emit openChanged();
}

}  // namespace corvane

#include "moc_KeyringPromptWatch.cpp"
