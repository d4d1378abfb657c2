/*
 * Answers shell interfaces with a log notice and an empty result the caller can act on.
 */
#include "app/services/NotAvailable.h"

#include "shared/shell/AppLog.h"

namespace corvane {

void NotAvailableNotice::once() {
    // The exchange sets the flag and reads its old value in one step, so of two threads calling
    // together just one logs.
    if (said_.exchange(true)) return;
    AppLog::log(AppLogLevel::notice, line_, category_);
}

bool OnboardingSheetNotAvailable::show(QWidget*, std::function<void()>) {
    notice_.once();
    // False tells the caller that the dismissed callback will never run.
    return false;
}

void NotificationCentreNotAvailable::installDelegate() { notice_.once(); }
void NotificationCentreNotAvailable::refreshAuthorizationStatus() { notice_.once(); }
void NotificationCentreNotAvailable::startDailySummary() { notice_.once(); }
void NotificationCentreNotAvailable::rescheduleResetReminderOnce(const std::map<std::string, std::string>&) {
    notice_.once();
}
void NotificationCentreNotAvailable::snoozeCategory(const std::string&, int) { notice_.once(); }

void WidgetDataMigrationNotAvailable::migrateLegacySnapshot() { notice_.once(); }

QWidget* PopoverContentNotAvailable::make(QWidget*) {
    notice_.once();
    return nullptr;
}

}  // namespace corvane
