#pragma once
// What the second-generation alert settings list: one row per event of the
// core's catalogue, grouped, with the sentence about the last decision taken
// for it here. English or Polish by isPolishLanguage() at the moment of the
// call; nothing is kept between calls.

#include <optional>
#include <string>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/JsonCoding.h"
#include "shared/rules/NotificationsV2Document.h"
#include "shared/rules/NotificationsV2Preferences.h"

namespace corvane {

enum class NotificationsV2DeviceScopeLabel { thisDevice };

const char* rawValue(NotificationsV2DeviceScopeLabel label);
std::string title(NotificationsV2DeviceScopeLabel label);

struct NotificationsV2SettingsRow {
    std::string id;
    NotificationsV2Event event{};
    NotificationsV2Category category{};
    std::string title;
    std::string explanation;
    bool isEnabled = false;
    bool defaultEnabled = false;
    NotificationsV2DeviceScopeLabel deviceScope = NotificationsV2DeviceScopeLabel::thisDevice;
    std::optional<std::string> lastDecision;

    bool isDefault() const { return isEnabled == defaultEnabled; }
    bool operator==(const NotificationsV2SettingsRow&) const = default;
};

struct NotificationsV2SettingsSection {
    std::string id;
    std::string title;
    std::vector<NotificationsV2SettingsRow> rows;
    bool operator==(const NotificationsV2SettingsSection&) const = default;
};

namespace NotificationsV2SettingsCatalog {

struct Group {
    std::string id;
    std::string title;
    std::vector<NotificationsV2Category> categories;
};

std::vector<Group> groups();
std::string title(NotificationsV2Event event);
std::string explanation(NotificationsV2Event event);

std::vector<NotificationsV2SettingsRow> rows(const std::vector<NotificationsV2CatalogEntry>& catalog,
                                             const NotificationsV2Preferences& preferences,
                                             const NotificationsV2Document* document, Date now);
std::vector<NotificationsV2SettingsSection> sections(const std::vector<NotificationsV2CatalogEntry>& catalog,
                                                     const NotificationsV2Preferences& preferences,
                                                     const NotificationsV2Document* document, Date now);

std::string decisionSentence(const NotificationsV2AuditRow& row, Date now);
std::string relativeTime(Date date, Date now);
// The time of day of a deferral, hours and minutes in the current locale.
std::string timeOfDay(Date date);

// The audit rows as decisions: a run checks again what it held, so one
// decision is the same outcome told of one event key run after run. Each
// keeps the newest row's place in the list (`position`) and is dated from
// its oldest row, when it was first taken; newest first.
struct Decision {
    std::size_t position = 0;
    NotificationsV2AuditRow row;
    bool operator==(const Decision&) const = default;
};
std::vector<Decision> decisions(const std::vector<NotificationsV2AuditRow>& audit);

std::vector<NotificationsV2CatalogEntry> coreCatalog();
std::string coreCatalogDigest();

}  // namespace NotificationsV2SettingsCatalog

}  // namespace corvane
