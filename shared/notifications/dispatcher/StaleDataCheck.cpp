/*
 * Watches the age of the last successful refresh and the state of the pairing, and posts a warning
 * for either. checkStaleData is the entry point: it runs checkPairingRepair first and goes on to
 * the age only when no repair is needed, so one call does not raise both. Limits on repetition are
 * kept in the state's stored defaults as dates and an episode flag. Both checks stand aside when
 * V2 delivery is enabled.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/model/Localization.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"
#include "shared/shell/AppLog.h"

#include <QCoreApplication>

namespace corvane::NotificationDispatcher {

// The stale-data warning and the pairing-repair notice.

using namespace detail;

namespace {

// Only a numeric value counts as a date. Without the type test, a missing or textual entry would
// convert to 0 and pass for a real moment, the reference date itself.
std::optional<Date> storedDate(State& state, const char* key) {
    if (!state.defaults()) return std::nullopt;
    const auto value = state.defaults()->value(QString::fromUtf8(key));
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::LongLong &&
        value.typeId() != QMetaType::Int)
        return std::nullopt;
    return dateFromSecondsSinceReferenceDate(value.toDouble());
}
void storeDate(State& state, const std::string& key, Date date) {
    if (state.defaults()) state.defaults()->setDouble(QString::fromStdString(key), secondsSinceReferenceDate(date));
}
void setEpisodeFlag(State& state, bool value) {
    if (state.defaults()) state.defaults()->setBool(QString::fromUtf8(Keys::pairRepairEpisodeNotified), value);
}

}  // namespace

std::string staleWarningTitle() {
    return QCoreApplication::translate("NotificationDispatcher", "Usage data has stopped updating").toStdString();
}

std::string staleWarningBody() {
    return QCoreApplication::translate("NotificationDispatcher",
                                       "Corvane has not been able to refresh your usage for a while. Check your "
                                       "internet connection and your providers' sign-ins, then refresh.")
        .toStdString();
}

// Allows one pass per key per hour and notes the time as it says yes, not when the notice settles.
// Call it last, after every other condition, or a notice that is then held back uses up the hour.
bool passesPostFloor(State& state, const std::string& key, Date now) {
    const std::string dateKey = key + ".lastPostedAt";
    if (const auto last = storedDate(state, dateKey.c_str()); last && secondsBetween(now, *last) < 3600) {
        AppLog::debug("notification suppressed: posted " +
                          std::to_string(static_cast<long long>(secondsBetween(now, *last))) + "s ago (floor 3600s)",
                      "notifications");
        return false;
    }
    storeDate(state, dateKey, now);
    return true;
}

// An episode runs from the first need for repair until a call finds none. The flag is set when the
// notice settles and silences the rest of the episode.
void checkPairingRepair(State& state, const NotificationPrefs& prefs, bool hasPairingRecord, bool needsRepair,
                        Date now, LegacyNotificationPoster& notifications) {
    if (isV2DeliveryEnabled(state)) return;
    // Comes before the category test so that the episode ends even while the category is off.
    // Otherwise the old flag would silence the next episode once the category is on again.
    if (!(hasPairingRecord && needsRepair)) {
        setEpisodeFlag(state, false);
        AppLog::debug("pairing repair notification skipped: no pairing record or no repair needed", "notifications");
        return;
    }
    if (!prefs.enabledCategories.contains(NotificationCategory::pairNeedsRepair)) {
        AppLog::debug("pairing repair notification skipped: category disabled", "notifications");
        return;
    }
    if (state.defaults() && state.defaults()->boolValue(QString::fromUtf8(Keys::pairRepairEpisodeNotified), false)) {
        AppLog::debug("pairing repair notification skipped: already posted for this episode", "notifications");
        return;
    }
    // The flag is still unset until the notice settles, so this hourly floor is what spaces out
    // attempts in the meantime.
    if (!passesPostFloor(state, Keys::pairRepairEpisodeNotified, now)) return;
    AppLog::notice("posting pairing repair notification", "notifications");
    notifications.post(NotificationCategory::pairNeedsRepair,
                       localized("Corvane: pairing needs repair", "Corvane: parowanie wymaga naprawy"),
                       localized("The desktop link expired. Open Corvane and re-pair (scan the QR from your desktop: "
                                 "Settings -> Share with mobile devices).",
                                 "Połączenie z desktopem wygasło. Otwórz Corvane i sparuj ponownie (zeskanuj QR z "
                                 "desktopu: Ustawienia → Udostępnij urządzeniom mobilnym)."),
                       std::nullopt, std::nullopt, false,
                       onceSettled(state, "pair_needs_repair", [](State& s) { setEpisodeFlag(s, true); }, true));
}

// Does nothing about age until there has been at least one success, as there is no moment to
// measure from.
void checkStaleData(State& state, const NotificationPrefs& prefs, std::optional<Date> lastSuccessAt,
                    bool needsPairingRepair, Date now, double staleAfter, LegacyNotificationPoster& notifications) {
    if (isV2DeliveryEnabled(state)) return;
    // A past success or a needed repair is taken as proof that a pairing exists.
    checkPairingRepair(state, prefs, lastSuccessAt.has_value() || needsPairingRepair, needsPairingRepair, now,
                       notifications);
    if (needsPairingRepair || !lastSuccessAt) return;
    const double age = secondsBetween(now, *lastSuccessAt);
    // The limit is twice staleAfter but at least two minutes: 300 s warns after 600 s, and 30 s
    // warns after 120 s. An age exactly on the limit does not warn yet.
    if (!(staleAfter >= 60 ? age > 2 * staleAfter : age > 120)) return;
    // At least six hours pass between warnings, counted from the now of the check whose notice
    // settled.
    if (const auto last = storedDate(state, Keys::staleWarningLastPosted); last && secondsBetween(now, *last) < 21600)
        return;
    notifications.post(NotificationCategory::staleWarning, staleWarningTitle(), staleWarningBody(), std::nullopt,
                       std::nullopt, false, onceSettled(state, "stale_warning", [now](State& s) {
                           storeDate(s, Keys::staleWarningLastPosted, now);
                       }, true));
}

}  // namespace corvane::NotificationDispatcher
