#pragma once
// A settings model over the legacy record: one switch per category (all but
// the window-threshold one), the highest budget threshold in percent, the
// reminder lead, quiet hours, the grouping as "immediate"/"hourly"/"daily",
// and the preview style kept apart under "corvane.notifications.previewStyle".
//
// It follows the record after every save and writes the user's changes back.
// GUI thread only.

#include "platform/base/notification_center.h"
#include "platform/qt/user_defaults.h"
#include "shared/notifications/NotificationPrefsHolder.h"

#include <QObject>

#include <array>
#include <string>
#include <utility>

namespace corvane {

class NotificationPreferencesStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* previewStyleDefaultsKey = "corvane.notifications.previewStyle";

    struct Fields {
        bool dailySummaryNotifications = false;
        bool budgetAlertNotifications = false;
        bool staleWarningNotifications = false;
        bool connectionExpiredNotifications = false;
        bool windowResetReminder = false;
        bool predictiveBudgetAlerts = false;
        bool limitForecastAlerts = false;
        bool limitRenewedNotifications = false;
        bool unexpectedResetNotifications = false;
        bool bankedResetNotifications = false;
        bool refreshErrorNotifications = false;
        bool pairDisconnectedNotifications = false;
        bool pairNeedsRepairNotifications = false;
        double budgetThresholdPct = 80;
        double windowResetMinutesBefore = 30;
        bool quietHoursEnabled = true;
        int quietHoursStartHour = 22;
        int quietHoursEndHour = 7;
        std::string groupingMode = "immediate";
        std::string notificationPreviewStyle = "default";
        bool operator==(const Fields&) const = default;
    };

    // Which switch mirrors which category.
    static const std::array<std::pair<bool Fields::*, NotificationCategory>, 13>& categorySwitches();
    // "immediate", "hourly", "daily"; any other text reads as immediate.
    static std::string groupingModeText(NotificationGrouping grouping);
    static NotificationGrouping groupingFromModeText(const std::string& text);
    // The single threshold an apply stores: 0…1, 1 for 100 % or more.
    static double thresholdFromPercent(double percent);

    NotificationPreferencesStore(NotificationPrefsHolder& holder, platform::UserDefaults defaults,
                                 platform::NotificationCenter& center, QObject* parent = nullptr);

    const Fields& fields() const { return fields_; }
    // Each assignment is published on its own.
    template <class T, class V>
    void set(T Fields::*field, V&& value) {
        fields_.*field = std::forward<V>(value);
        emit changed();
    }
    bool isApplying() const { return isApplying_; }

    // Copies the live record into the fields (not the preview style).
    void reloadFromPrefs();
    // Writes the fields into the live record, saves it, stores the preview style.
    void applyToPrefs();

signals:
    void changed();

private:
    NotificationPrefsHolder& holder_;
    platform::UserDefaults defaults_;
    Fields fields_;
    bool isApplying_ = false;
    platform::ObserverToken observer_;  // last: goes first
};

}  // namespace corvane
