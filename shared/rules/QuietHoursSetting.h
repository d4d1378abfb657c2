#pragma once
// Quiet hours are one setting kept in two places: the alerts' preferences in
// this computer's defaults suite and the alert rules' document in the
// app-group container. Each place keeps, beside the hours, when the person
// last changed them; where the two places differ, the one set last is the
// setting, and both take it.
//
// Files written before that moment was kept have none. Of two such, the one
// that differs from the shipped hours (on, 22 to 7) was set by the person and
// the other never was; when both differ, the alerts' hours win: they are the
// ones the one switch has shown.

#include <cstdint>
#include <optional>

#include "shared/model/JsonCoding.h"

namespace corvane {

struct NotificationsV2Preferences;

struct QuietHoursSetting {
    bool enabled = true;
    std::int64_t startHour = 22;
    std::int64_t endHour = 7;
    // When the person last changed them; none in files of older builds.
    std::optional<Date> changedAt;

    // The same switch and hours, whenever they were set.
    bool sameHours(const QuietHoursSetting& other) const {
        return enabled == other.enabled && startHour == other.startHour && endHour == other.endHour;
    }
    bool isShipped() const { return sameHours(QuietHoursSetting{}); }

    bool operator==(const QuietHoursSetting&) const = default;
};

namespace QuietHours {

QuietHoursSetting of(const NotificationsV2Preferences& preferences);
void apply(const QuietHoursSetting& setting, NotificationsV2Preferences& preferences);

enum class Side { alerts, rules };
// Which of the two places holds what the person set last (the alerts' on a tie).
Side lastSet(const QuietHoursSetting& alerts, const QuietHoursSetting& rules);
inline const QuietHoursSetting& reconciled(const QuietHoursSetting& alerts, const QuietHoursSetting& rules) {
    return lastSet(alerts, rules) == Side::alerts ? alerts : rules;
}

}  // namespace QuietHours
}  // namespace corvane
