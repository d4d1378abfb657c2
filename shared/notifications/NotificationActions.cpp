/*
 * Defines the notification buttons as tables from action to identifier, title and foreground flag,
 * and from category to its list of actions. notificationCategorySpecs() joins these tables into
 * the specs that are registered. fromRawValue() goes the other way, from identifier text to
 * action, and settingsSection() picks a settings page from the category.
 */
#include "shared/notifications/NotificationActions.h"

namespace corvane {

namespace NotificationActions {

using A = NotificationAction;

// fromRawValue() searches this list, so a new action must be added here as well as in the
// switches, and the array size raised.
const std::array<A, 6> allCases{A::openProvider, A::snooze30m, A::snooze1h, A::snooze1d, A::openSettings, A::openMain};

// These identifiers are what fromRawValue() matches against; changing one means text carrying the
// old spelling no longer resolves to its action.
const char* rawValue(A action) {
    switch (action) {
    case A::openProvider: return "open_provider";
    case A::snooze30m: return "snooze_30m";
    case A::snooze1h: return "snooze_1h";
    case A::snooze1d: return "snooze_1d";
    case A::openSettings: return "open_settings";
    case A::openMain: return "open_main";
    }
    // Reached only by a value outside the enum, which then acts as opening the main window.
    return "open_main";
}

std::optional<A> fromRawValue(const std::string& text) { return json_coding::caseForRawValue(allCases, rawValue, text); }

const char* title(A action) {
    switch (action) {
    case A::openProvider: return "Open provider";
    case A::snooze30m: return "Snooze 30 min";
    case A::snooze1h: return "Snooze 1h";
    case A::snooze1d: return "Snooze today";
    case A::openSettings: return "Open Settings";
    case A::openMain: return "Open Corvane";
    }
    return "Open Corvane";
}

bool isForeground(A action) {
    return action == A::openSettings || action == A::openMain || action == A::openProvider;
}

std::vector<A> forCategory(NotificationCategory category) {
    if (category == NotificationCategory::windowResetReminder) return {A::openProvider, A::snooze30m};
    return {A::snooze1h, A::snooze1d, A::openSettings, A::openMain};
}

SettingsSectionID settingsSection(NotificationCategory category) {
    switch (category) {
    case NotificationCategory::budgetThreshold: return SettingsSectionID::dataHistoryAndRefresh;
    case NotificationCategory::pairDisconnected:
    case NotificationCategory::pairNeedsRepair: return SettingsSectionID::connectionAndSource;
    // A category without a case of its own lands on the alerts page, so a new one needs no change
    // here unless it belongs elsewhere.
    default: return SettingsSectionID::alertsAndDigests;
    }
}

}  // namespace NotificationActions

namespace {
platform::NotificationActionSpec specOf(NotificationAction action) {
    // Filled by position: identifier, title, foreground flag.
    return {NotificationActions::rawValue(action), NotificationActions::title(action),
            NotificationActions::isForeground(action)};
}
}  // namespace

std::vector<platform::NotificationCategorySpec> notificationCategorySpecs() {
    std::vector<platform::NotificationCategorySpec> specs;
    for (auto category : NotificationCategories::allCases) {
        platform::NotificationCategorySpec spec{NotificationCategories::rawValue(category), {}};
        // Buttons keep the order in which forCategory() lists them.
        for (auto action : NotificationActions::forCategory(category)) spec.actions.push_back(specOf(action));
        specs.push_back(std::move(spec));
    }
    // Added by hand because this identifier is not among the categories the loop walks.
    specs.push_back({kNotificationsV2CategoryIdentifier, {specOf(NotificationAction::openMain)}});
    return specs;
}

}  // namespace corvane
