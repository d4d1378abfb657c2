/*
 * Drives the daily summary controller with a clock the test sets and a service that records
 * requests: a test changes preferences, reads the moment planned next, moves the clock and
 * compares the titles that were handed over. Preferences go through change(), because a running
 * controller plans again only when the save's notice is drained from the queue. Assigning the
 * clock does nothing by itself; systemResumed() or postDailySummary() makes the controller act.
 * Planned moments here fall on weekdays, so Friday noon leads to Monday.
 */
#include "app/notifications/DailySummaryController.h"
#include "app/notifications/tests/notifications_test_support.h"

#include <gtest/gtest.h>

#include "testing/english_locale.h"

namespace corvane {
namespace {

using testing::localDate;
using Cat = NotificationCategory;

class DailySummaryControllerTest : public testing::NotificationsFixture {
protected:
    void SetUp() override {
        NotificationsFixture::SetUp();
        notifications = make(service);
        DailySummaryController::Dependencies d;
        d.prefs = notifications.get();
        d.poster = notifications.get();
        d.inProcess = &inProcess;
        // Spend and clock are read from the fixture at the time of the call, so a test moves time
        // by assigning now, without building the controller again.
        d.monthSpend = [this] { return spend; };
        d.now = [this] { return now; };
        d.calendar.timeZone = testing::testZone();
        controller = std::make_unique<DailySummaryController>(d);
    }

    void change(const std::function<void(NotificationPrefs&)>& edit) {
        notifications->modifyPrefs(edit);
        inProcess.drainMainThreadQueue();  // the save's notice re-plans
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& r : service.added) out.push_back(r.content.title);
        return out;
    }

    // The order of these members matters: the controller holds plain pointers to notifications,
    // which holds one to service, so destruction in reverse order takes the controller down first.
    testing::RecordingNotificationCenter service;
    std::unique_ptr<CorvaneNotifications> notifications;
    std::unique_ptr<DailySummaryController> controller;
    MonthSpend spend{20, 0.5, "EUR"};
};

TEST_F(DailySummaryControllerTest, AMomentSleptThroughIsPostedOnceOnWaking) {
    const testing::ScopedEnglishLocale english;
    now = localDate(2026, 3, 2, 8);  // Monday 08:00
    change([](NotificationPrefs& p) { p.enabledCategories.insert(Cat::dailySummary); });
    controller->start();
    EXPECT_EQ(controller->pendingFireDate(), localDate(2026, 3, 2, 9));

    now = localDate(2026, 3, 2, 10, 15);  // the lid opens after the deadline
    controller->systemResumed();
    // The first call already moved the planned moment to Tuesday, so this one finds nothing due
    // and the list keeps a single title.
    controller->systemResumed();
    ASSERT_EQ(titles(), std::vector<std::string>{"Corvane daily"});
    const auto& summary = service.added[0].content;
    EXPECT_EQ(summary.interruptionLevel, platform::NotificationInterruptionLevel::passive);
    // 20 fixed + 0.5 metered on day 2 of 31: 20 + 0.25 × 31 = 27.75, a day's share of it 0.895.
    EXPECT_EQ(summary.body, "Yesterday spent: €0.90. Forecast end-of-month: €27.");
    EXPECT_EQ(controller->pendingFireDate(), localDate(2026, 3, 3, 9));
}

TEST_F(DailySummaryControllerTest, TheDailyDigestAloneKeepsTheMomentAndIsDeliveredFirst) {
    controller->start();
    EXPECT_FALSE(controller->pendingFireDate());  // summary off, immediate

    change([](NotificationPrefs& p) { p.grouping = NotificationGrouping::dailyDigest; });
    EXPECT_EQ(controller->pendingFireDate(), localDate(2026, 1, 12, 9));  // Friday noon: Monday
    notifications->post(Cat::limitRenewed, "Renewed", "fresh");
    notifications->post(Cat::limitForecast, "Filling", "soon");
    ASSERT_TRUE(service.added.empty());

    // Called directly while the clock still says Friday noon: the two held events go out without
    // waiting for Monday.
    controller->postDailySummary();
    EXPECT_EQ(titles(), std::vector<std::string>{"Corvane digest (2 events)"});  // no summary: it is off

    change([](NotificationPrefs& p) { p.enabledCategories.insert(Cat::dailySummary); });
    notifications->post(Cat::limitRenewed, "Again", "fresh");
    // The digest now counts one event, not three, because the first delivery emptied what was
    // held.
    controller->postDailySummary();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Corvane digest (2 events)", "Corvane digest (1 events)", "Corvane daily"}));
}

TEST_F(DailySummaryControllerTest, SavingANewHourMovesTheMomentAndSwitchingOffDropsIt) {
    change([](NotificationPrefs& p) { p.enabledCategories.insert(Cat::dailySummary); });
    controller->start();
    controller->start();
    EXPECT_EQ(controller->pendingFireDate(), localDate(2026, 1, 12, 9));
    // At Friday noon 23:00 is still to come, so the moment moves forward from Monday to the same
    // day.
    change([](NotificationPrefs& p) { p.dailySummaryHour = 23; });
    EXPECT_EQ(controller->pendingFireDate(), localDate(2026, 1, 9, 23));

    // Quiet hours drop the summary itself at 23:00.
    now = localDate(2026, 1, 9, 23);
    controller->systemResumed();
    EXPECT_TRUE(service.added.empty());
    // The moment is used up although nothing was posted; the next one skips Saturday and Sunday.
    EXPECT_EQ(controller->pendingFireDate(), localDate(2026, 1, 12, 23));

    change([](NotificationPrefs& p) { p.enabledCategories.erase(Cat::dailySummary); });
    EXPECT_FALSE(controller->pendingFireDate());
}

}  // namespace
}  // namespace corvane
