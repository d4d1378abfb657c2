#pragma once
// What the "Alerts & digests" page derives without a display: the usage
// windows one can mute, the first-generation category list, the sound
// choice mapping and the steppers' bounds.

#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "shared/model/Provider.h"
#include "shared/notifications/CentralPostRules.h"
#include "shared/notifications/HeldNotices.h"
#include "shared/notifications/NotificationPrefs.h"
#include "shared/settings/NotificationsV2SettingsModel.h"

namespace corvane::AlertsSettings {

struct NotificationLimitRow {
    std::string id;
    std::string title;
    std::string subtitle;
    bool operator==(const NotificationLimitRow&) const = default;
};

inline constexpr const char* limitRowSubtitle = "Alerts only — overview visibility is configured separately.";

// One row per plan cap with a window state and a usable window id, in
// provider then cap order.
std::vector<NotificationLimitRow> limitRows(const std::vector<Provider>& providers);
// The title rule on its own (provider part, window part).
std::string limitTitle(const std::string& providerPart, std::string windowPart);

// First-generation categories offered on this computer: all but the two
// pairing notices, in declaration order.
std::vector<NotificationCategory> listedCategories();

// Sound choice identifiers <-> soundName.
inline constexpr const char* defaultSoundID = "__default__";
inline constexpr const char* silentSoundID = "__silent__";
std::string soundChoiceID(const std::optional<std::string>& soundName);
std::optional<std::string> soundName(const std::string& choiceID);
// "__default__", "__silent__", then the nine sound names.
std::vector<std::string> soundChoiceIDs();

const char* groupingExplanation(NotificationGrouping grouping);

// The category "Send test" posts in, and the line under the button that says
// what became of the test: sent, kept for the digest, or which setting
// stopped it (quiet hours with their span, a snooze with its end).
inline constexpr NotificationCategory testPostCategory = NotificationCategory::budgetThreshold;
QString testPostNote(const CentralPostRules::PostResult& result, const NotificationPrefs& prefs, Date now,
                     const QTimeZone& timeZone, const QLocale& locale = QLocale());

// The rows "Recent notification decisions" shows for the notices quiet hours
// hold, newest first: each notice's title over when it was held and when the
// quiet hours in force at `now` end. Their ids are negative, apart from the
// rules' own rows.
std::vector<NotificationsV2DecisionEntry> heldDecisions(const std::vector<HeldNotice>& held,
                                                        const NotificationPrefs& prefs, Date now,
                                                        const QTimeZone& timeZone, const QLocale& locale = QLocale());

struct StepperSpec {
    int minimum;
    int maximum;
    int step;
};
inline constexpr StepperSpec usageBaseStepper{50, 100, 5};
inline constexpr StepperSpec dailyCapStepper{0, 24, 1};
inline constexpr StepperSpec hourStepper{0, 23, 1};
inline constexpr StepperSpec reminderStepper{5, 60, 5};
inline constexpr StepperSpec predictiveStepper{1, 72, 1};
// Steps without wrapping: value + delta, held inside the bounds.
int stepped(const StepperSpec& spec, int value, int steps);

}  // namespace corvane::AlertsSettings
