/*
 * Derives what an alerts settings page shows, as functions that keep no state of their own.
 * Mutable usage windows come from providers, matched by cap label to their window state and named
 * through the shared label rules. Sound settings map to choice identifiers and back, so the two
 * mapping functions must change together. A test post's result becomes one sentence, judged by
 * outcome first and by gate only when the outcome does not settle it. Callers pass in time, time
 * zone and locale where they matter, so equal input gives equal text under one translation.
 */
#include "shared/settings/AlertsSettingsPresentation.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane::AlertsSettings {

std::string limitTitle(const std::string& providerPart, std::string windowPart) {
    return WindowLabelTaxonomy::joinedLabel(providerPart, std::move(windowPart));
}

std::vector<NotificationLimitRow> limitRows(const std::vector<Provider>& providers) {
    std::vector<NotificationLimitRow> rows;
    for (const auto& provider : providers) {
        for (const auto& cap : provider.multiWindowLimits()) {
            // The cap's label is the key into the window states. A cap without a state has no
            // usage to name, so it gets no row.
            const auto state = provider.windowStates.find(cap.label);
            if (state == provider.windowStates.end()) continue;
            const auto& usage = state->second;
            // A stable id already carried by the usage wins; the derived one is only a fallback.
            // With neither, the row is dropped, because the id is what identifies it.
            std::optional<std::string> id = usage.usageTruthStableWindowID;
            if (!id) id = CanonicalWindowIdentity::stableWindowID(provider.slug, usage.windowKey, usage.limitWindowSeconds);
            if (!id) continue;
            const auto providerPart = WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug);
            const auto windowPart =
                WindowLabelTaxonomy::windowLabel(cap.label, usage.windowKey, usage.limitWindowSeconds);
            rows.push_back({*id, limitTitle(providerPart, windowPart),
                            QCoreApplication::translate("AlertsSettings", limitRowSubtitle).toStdString()});
        }
    }
    return rows;
}

std::vector<NotificationCategory> listedCategories() {
    std::vector<NotificationCategory> out;
    // The filter names what to leave out, so a category added to allCases is listed without a
    // change here.
    for (const auto c : NotificationCategories::allCases)
        if (c != NotificationCategory::pairDisconnected && c != NotificationCategory::pairNeedsRepair) out.push_back(c);
    return out;
}

// Three cases are kept apart: no value is the default sound, an empty string is silence, and other
// text is the sound's own name. Testing for no value first is required before the string can be
// read.
std::string soundChoiceID(const std::optional<std::string>& soundName) {
    if (!soundName) return defaultSoundID;
    if (soundName->empty()) return silentSoundID;
    return *soundName;
}

// Inverse of soundChoiceID: no value and an empty string come back as they went in. Names pass
// through unchecked, so a name outside soundChoiceIDs also survives the round trip.
std::optional<std::string> soundName(const std::string& choiceID) {
    if (choiceID == defaultSoundID) return std::nullopt;
    if (choiceID == silentSoundID) return std::string();
    return choiceID;
}

std::vector<std::string> soundChoiceIDs() {
    return {defaultSoundID, silentSoundID, "Tink", "Ping", "Glass", "Pop", "Hero", "Submarine", "Funk", "Blow", "Purr"};
}

// Returns the English literal untranslated. The switch has no default, so a value outside the
// enumerators ends at the empty string.
const char* groupingExplanation(NotificationGrouping grouping) {
    switch (grouping) {
        case NotificationGrouping::immediate: return "Each event posts immediately. Most chatty.";
        case NotificationGrouping::hourlyDigest: return "Up to one collapsed notification per hour. Good middle ground.";
        case NotificationGrouping::dailyDigest: return "All events collapsed into the morning summary. Quietest.";
    }
    return "";
}

namespace {
QString alertsText(const char* english) { return QCoreApplication::translate("AlertsSettings", english); }
// Pads to two digits: 7 becomes 07:00 and 22 stays 22:00.
QString clockHour(int hour) { return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')); }
}  // namespace

QString testPostNote(const CentralPostRules::PostResult& result, const NotificationPrefs& prefs, Date now,
                     const QTimeZone& timeZone, const QLocale& locale) {
    using CentralPostRules::Gate;
    using CentralPostRules::PostOutcome;
    const QString category = QString::fromUtf8(NotificationCategories::title(testPostCategory));
    switch (result.outcome) {
        case PostOutcome::shown:
            return alertsText("Test notification sent. If none appears, check your desktop's notification settings.");
        case PostOutcome::collectedForDigest:
            return prefs.grouping == NotificationGrouping::dailyDigest
                       ? alertsText("Test kept for the morning summary: Grouping collects notifications.")
                       : alertsText("Test kept for the hourly digest: Grouping collects notifications.");
        case PostOutcome::heldBack: return alertsText("Test not sent: notifications are held back for a moment. Try again.");
        // These two outcomes do not say why nothing was posted, so they go on to the gate below.
        case PostOutcome::waiting:
        case PostOutcome::stopped: break;
    }
    switch (result.gate) {
        case Gate::quietHours:
            return alertsText("Test not sent: quiet hours are on (%1\u2013%2). Turn Quiet hours off below to test now.")
                .arg(clockHour(prefs.quietHoursStartHour), clockHour(prefs.quietHoursEndHour));
        case Gate::disabledCategory:
            return alertsText("Test not sent: the test uses \u201c%1\u201d, which is turned off below.").arg(category);
        // The snooze end is looked up under the raw value of the category the test posts in, the
        // same one the sentence names.
        case Gate::snoozed: {
            const auto until = prefs.snoozedUntil.find(NotificationCategories::rawValue(testPostCategory));
            QString at;
            if (until != prefs.snoozedUntil.end()) {
                const auto end = QDateTime::fromMSecsSinceEpoch(until->second.time_since_epoch().count(), timeZone);
                const auto today = QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count(), timeZone).date();
                // Both days are taken in the given time zone. At 22:00, a snooze ending 23:00
                // shows only the time, while one ending 01:00 the next day shows the date too.
                at = end.date() == today ? locale.toString(end.time(), QLocale::ShortFormat)
                                         : locale.toString(end, QLocale::ShortFormat);
            }
            return alertsText("Test not sent: \u201c%1\u201d is snoozed until %2.").arg(category, at);
        }
        case Gate::providerSilenced:
        case Gate::passed: break;
    }
    return alertsText("Test not sent.");
}

std::vector<NotificationsV2DecisionEntry> heldDecisions(const std::vector<HeldNotice>& held,
                                                        const QTimeZone& timeZone, const QLocale& locale) {
    std::vector<NotificationsV2DecisionEntry> rows;
    // Testing before decrementing lets an unsigned index run down to 0 and stop; an empty list
    // gives no pass. Walking backwards yields newest first only if the notices are stored oldest
    // first.
    for (std::size_t i = held.size(); i-- > 0;) {
        const auto& notice = held[i];
        const auto at = QDateTime::fromMSecsSinceEpoch(notice.heldAt.time_since_epoch().count(), timeZone);
        const QString sentence =
            alertsText("Held for quiet hours at %1: it comes at the first check after they end.")
                .arg(locale.toString(at.time(), QLocale::ShortFormat));
        // The id comes from the position: index 0 gives -1 and index 2 gives -3. The extra -1
        // keeps the first notice from getting id 0. Ids shift when an earlier notice leaves the
        // list.
        rows.push_back({-static_cast<int>(i) - 1, notice.title, sentence.toStdString()});
    }
    return rows;
}

int stepped(const StepperSpec& spec, int value, int steps) {
    // Negative steps go down. With bounds 50 to 100 and step 5, two steps up from 95 give 105,
    // held at 100. Values are not snapped to the grid: 52 goes to 57.
    return std::clamp(value + steps * spec.step, spec.minimum, spec.maximum);
}

}  // namespace corvane::AlertsSettings
