#pragma once
// Stand-ins for services that are not part of this build yet. Each says so
// once in the log the first time it is asked for something, then does
// nothing. A later service replaces its line in app/AppServices.cpp.

#include "app/services/ShellServices.h"

#include <atomic>

namespace corvane {

// Logs its line once, at level notice.
class NotAvailableNotice {
public:
    explicit NotAvailableNotice(const char* line, const char* category = "app") : line_(line), category_(category) {}
    void once();

private:
    const char* line_;
    const char* category_;
    std::atomic<bool> said_{false};
};

class OnboardingSheetNotAvailable final : public OnboardingSheet {
public:
    bool show(QWidget* window, std::function<void()> dismissed) override;

private:
    NotAvailableNotice notice_{"onboarding sheet is not part of this build; nothing is shown"};
};

class NotificationCentreNotAvailable final : public NotificationCentre {
public:
    void installDelegate() override;
    void refreshAuthorizationStatus() override;
    void startDailySummary() override;
    void rescheduleResetReminderOnce(const std::map<std::string, std::string>& response) override;
    void snoozeCategory(const std::string& category, int hours) override;

private:
    NotAvailableNotice notice_{"notification centre is not part of this build; no notification is shown or snoozed"};
};

class WidgetDataMigrationNotAvailable final : public WidgetDataMigration {
public:
    void migrateLegacySnapshot() override;

private:
    NotAvailableNotice notice_{"widget data migration is not part of this build; the widget keeps its current data"};
};

class PopoverContentNotAvailable final : public PopoverContent {
public:
    QWidget* make(QWidget* parent) override;

private:
    NotAvailableNotice notice_{"menu-bar popover content is not part of this build; the popup shows its title only"};
};

}  // namespace corvane
