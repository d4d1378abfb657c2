/*
 * Watches for a desktop that has gone quiet, and mutes one evaluation after a fresh pairing. The
 * disconnect check settles on a moment to count from, compares it with the threshold and then asks
 * the episode flag and the post floor before posting. Its memory is two stored defaults, the start
 * of a wait without contact and the episode flag, so calls need nothing from one another but the
 * same state.
 */
#include "app/notifications/PairingNotices.h"

#include "shared/model/Localization.h"
#include "shared/notifications/NotificationPrefs.h"
#include "shared/shell/AppLog.h"

namespace corvane::NotificationDispatcher {

namespace {

QString key(const char* name) { return QString::fromUtf8(name); }

void setEpisodeNotified(State& state, bool value) {
    if (state.defaults()) state.defaults()->setBool(key(PairingKeys::disconnectEpisodeNotified), value);
}

std::optional<Date> waitingSince(State& state) {
    if (!state.defaults()) return std::nullopt;
    const auto value = state.defaults()->value(key(PairingKeys::waitingSince));
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        return std::nullopt;
    return dateFromSecondsSinceReferenceDate(value.toDouble());
}

}  // namespace

std::string desktopDisconnectTitle() {
    return localized("Corvane lost contact with your desktop", "Corvane straciło kontakt z desktopem");
}

std::string desktopDisconnectBody() {
    return localized("Open Corvane on your desktop and refresh the connection.",
                     "Otwórz Corvane na desktopie i odśwież połączenie.");
}

void evaluateWithPairingBacklogSuppression(State& state, CorvaneNotifications& notifications,
                                           const std::function<void()>& evaluate) {
    // Asked before the suppression is consumed, so a pending one outlasts the time
    // second-generation delivery is on.
    if (isV2DeliveryEnabled(state)) return;
    if (!consumePairingBacklogSuppression(state)) {
        evaluate();
        return;
    }
    // The former switch is put back rather than false, so posts that a caller had already
    // suppressed stay suppressed.
    const bool kept = notifications.postsSuppressed();
    notifications.setPostsSuppressed(true);
    evaluate();
    notifications.setPostsSuppressed(kept);
}

void notifyDesktopDisconnectIfNeeded(State& state, LegacyNotificationPoster& notifications,
                                     std::optional<Date> lastContactAt, Date now, bool hasUsablePairing) {
    if (isV2DeliveryEnabled(state)) return;
    auto& defaults = state.defaults();
    if (!hasUsablePairing) {
        if (defaults) defaults->remove(key(PairingKeys::waitingSince));
        setEpisodeNotified(state, false);
        AppLog::debug("desktop disconnect notification skipped: no usable pairing", "notifications");
        return;
    }
    Date since = now;
    if (lastContactAt) {
        if (defaults) defaults->remove(key(PairingKeys::waitingSince));
        since = *lastContactAt;
    } else if (const auto stored = waitingSince(state); stored && *stored <= now) {
        // A stored start later than now, as after the clock was set back, is passed over and
        // replaced by now below.
        since = *stored;
    } else if (defaults) {
        defaults->setDouble(key(PairingKeys::waitingSince), secondsSinceReferenceDate(now));
    }
    // Exactly six hours is still quiet: contact at 06:00 gives 21600 at 12:00 and ends the
    // episode, while 12:00:01 goes on to the notice. A wait that starts in this call measures 0.
    if (std::chrono::duration<double>(now - since).count() <= disconnectThresholdSeconds) {
        setEpisodeNotified(state, false);
        return;
    }
    if (defaults && defaults->boolValue(key(PairingKeys::disconnectEpisodeNotified), false)) {
        AppLog::debug("desktop disconnect notification skipped: already posted for this episode", "notifications");
        return;
    }
    if (!passesPostFloor(state, PairingKeys::disconnectEpisodeNotified, now)) return;
    AppLog::notice("posting desktop disconnect notification", "notifications");
    // The flag is set by the callback handed over with the post, not here; until it runs, a later
    // call gets past the flag check again.
    notifications.post(NotificationCategory::pairDisconnected, desktopDisconnectTitle(), desktopDisconnectBody(),
                       std::nullopt, std::nullopt, false,
                       onceSettled(state, "pair_disconnected", [](State& s) { setEpisodeNotified(s, true); }, true));
}

}  // namespace corvane::NotificationDispatcher
