// The program's figures under a real Polish locale (decimal comma), as the
// application object leaves the C library when LANG is pl_PL.UTF-8: what is
// stored reads back after a restart, and the amounts written with a point
// keep it. The data paths must not need the program's LC_NUMERIC guard, so
// every case runs both without it and with it.
#include "app/notifications/WindowResetReminderScheduler.h"
#include "app/tests/app_test_support.h"
#include "platform/base/number_text.h"
#include "platform/qt/user_defaults.h"
#include "shared/menubar/MenuBarMoney.h"
#include "shared/notifications/NotificationDispatcher.h"
#include "shared/notifications/NotificationPrefs.h"
#include "shared/providers/ProviderRowModel.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/english_locale.h"
#include "testing/process_locale.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
namespace fs = std::filesystem;

// Keeps the titles in the order they were posted. The two runs of the budget check share one
// poster, so its list covers both sides of the restart.
class CountingPoster : public LegacyNotificationPoster {
public:
    void post(NotificationCategory, const std::string& title, const std::string&, const std::optional<std::string>&,
              std::optional<double>, bool, NoticeSettled settled) override {
        titles.push_back(title);
        // The post is reported as settled from inside post() itself, so no later callback has to
        // be waited for. A post that carries no record callback is just counted.
        if (settled.record) settled.record();
    }
    void flushDigest() override {}
    std::vector<std::string> titles;
};

class CommaLocaleTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // The application object first: it sets the C library to the
        // environment's locale; each case then sets Polish itself.
        test::application();
    }

    // Opened anew on each call and never kept in a member, so a restarted dispatcher state goes
    // through opening the store again, as a new launch would.
    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("standard", QString::fromStdString(testDirectory().string()));
    }
    D::State dispatcherState() {
        return D::State(defaults(), [] { return NotificationsV2Preferences{}; });
    }
    // Drains the persistence coordinator before handing the store over, so a caller reads the
    // budget after the launch's pending work.
    static std::unique_ptr<ProviderStore> launchStore() {
        auto store = std::make_unique<ProviderStore>(ProviderStore::Options{});
        store->persistenceCoordinator().drain();
        return store;
    }
    // Lists the state file together with the copies beside it whose names begin the same way. The
    // paths are gathered first, so a caller can delete them without disturbing a directory walk in
    // progress.
    static std::vector<fs::path> stateFiles() {
        const fs::path state = CorvaneStorageContext::current().providerStateURL();
        std::vector<fs::path> found;
        std::error_code ec;
        // With the error code, a directory that does not exist yet gives an empty list instead of
        // an exception. rfind from position 0 is a test for the prefix.
        for (const auto& entry : fs::directory_iterator(state.parent_path(), ec))
            if (entry.path().filename().string().rfind("state.json", 0) == 0) found.push_back(entry.path());
        return found;
    }
    static int filesKeptAside() {
        int count = 0;
        for (const auto& file : stateFiles())
            if (file.filename().string().rfind("state.json.unreadable-", 0) == 0) ++count;
        return count;
    }
    // Each case starts without a state file and without stored crossings.
    void forgetStoredData() {
        // This form of remove throws when a file cannot be deleted, so a case cannot go on with an
        // earlier one's state file.
        for (const auto& file : stateFiles()) fs::remove(file);
        defaults().remove(QString::fromLatin1(D::Keys::lastBudgetCrossing));
    }
    // The budget of a restarted store, and how many state files were moved aside.
    std::string budgetAfterRestart(double budget) {
        {
            // The drain comes before the end of the scope, and the scope ends the first store
            // before the second is launched, so the second budget has to come from what was
            // stored.
            auto first = launchStore();
            first->setMonthlyBudgetUSD(budget);
            first->persistenceCoordinator().drain();
        }
        auto again = launchStore();
        // Two decimals make a lost fraction visible: 249.25 cut at its separator would read
        // 249.00.
        return platform::fixedText(again->monthlyBudgetUSD(), 2) + " budget, " + std::to_string(filesKeptAside()) +
               " kept aside";
    }
    // The titles posted by two runs of the budget check, a restart between them.
    std::string budgetPostsAcrossARestart(const std::optional<std::string>& storedCrossings) {
        // One instant serves both runs, so the second is exactly five minutes after the first.
        const Date now = dateNow();
        if (storedCrossings) {
            auto suite = defaults();
            suite.setData(QString::fromLatin1(D::Keys::lastBudgetCrossing), QByteArray::fromStdString(*storedCrossings));
        }
        CountingPoster poster;
        {
            auto state = dispatcherState();
            // 85 of 100 is past both 0.5 and 0.8, and one post is expected, for the higher. The
            // second run, at 86, passes no further threshold, so a second title means the stored
            // crossings did not read back.
            D::checkBudgetCrossing(state, {0.5, 0.8}, now, poster, 85, 100);
        }
        auto restarted = dispatcherState();
        D::checkBudgetCrossing(restarted, {0.5, 0.8}, now + std::chrono::minutes(5), poster, 86, 100);
        std::string out = std::to_string(poster.titles.size()) + " posted";
        for (const auto& title : poster.titles) out += ", " + title;
        return out;
    }
    static Provider subscriptionAt(double price) {
        ProviderInit init;
        init.slug = "claude-subscription";
        init.displayName = "Claude";
        init.monthlyPriceUSD = price;
        init.monthlyPriceSource = MonthlyPriceSource::fetched;
        return Provider(std::move(init));
    }
    static Provider apiAccountSpending(double spend) {
        ProviderInit init;
        init.slug = "openai-api";
        init.displayName = "OpenAI";
        init.kind = ProviderKind::api;
        init.apiSpendMTD = spend;
        return Provider(std::move(init));
    }
    // Returns the text a reminder carries for its progress. The reset in 20 minutes and the firing
    // in 15 only complete the entry; the percent is what the case varies.
    static std::string reminderProgress(double percent) {
        WindowResetReminders::Scheduled entry;
        entry.identifier = "corvane.window-reset.x";
        entry.slug = "claude-subscription";
        entry.providerName = "Claude";
        entry.window = "five_hour";
        entry.resetAt = dateNow() + std::chrono::minutes(20);
        entry.fireAt = dateNow() + std::chrono::minutes(15);
        entry.percent = percent;
        const auto request = WindowResetReminderScheduler::request(entry, std::nullopt);
        return request.content.userInfo.at(WindowResetReminders::UserInfoKey::progress);
    }
};

TEST_F(CommaLocaleTest, StoredNumbersReadBackAndAmountsKeepTheirPoint) {
    // The expected texts are English, so the language is held still for the whole test while the C
    // library's locale changes beneath it.
    const testing::ScopedEnglishLocale english;
    // The figure is a function, not a value, because it has to be worked out inside the loop, once
    // the locale is set, and again on the second pass.
    struct Row {
        const char* what;
        std::function<std::string()> observed;
        std::string expected;
    };
    const double reference = secondsSinceReferenceDate(dateNow());
    // Gives {"0.5":N,"0,8":N} with N in whole seconds. Both thresholds are marked as crossed just
    // now, so "0 posted" holds only if the key with the comma is read as 0.8 too.
    const std::string storedByBothForms =
        R"({"0.5":)" + platform::fixedText(reference, 0) + R"(,"0,8":)" + platform::fixedText(reference, 0) + "}";
    // Both passes expect the same text. "2.5 h" is 2.5 × 3600 = 9000 seconds, where a reading that
    // stops at the point would give 7200. The reminder's 0.95 is written with 17 significant
    // digits, enough to read back as the same double.
    const std::vector<Row> rows = {
        {"state.json with a fraction, after a restart", [&] { return budgetAfterRestart(249.25); },
         "249.25 budget, 0 kept aside"},
        {"budget crossings, after a restart", [&] { return budgetPostsAcrossARestart(std::nullopt); },
         "1 posted, Budget at 80%"},
        {"crossings an earlier build stored as 0.5 and 0,8", [&] { return budgetPostsAcrossARestart(storedByBothForms); },
         "0 posted"},
        {"the length of a \"2.5 h\" window",
         [] { return platform::fixedText(D::windowLengthFromLabel("2.5 h").value_or(-1), 0); }, "9000"},
        {"a subscription's price on the Providers screen",
         [] { return provider_row::subscriptionPriceText({.provider = subscriptionAt(100)}).value_or("").toStdString(); },
         "$100.00 / mo"},
        {"an API account's spend on the Providers screen",
         [] { return provider_row::statusLine(apiAccountSpending(1.75), true).value_or("").toStdString(); },
         "$1.75 this month"},
        {"the menu bar's spend",
         [] { return CurrencyFX::moneyText(85.41, "USD", CurrencyFX::MoneyDigits::cents).toStdString(); }, "$85.41"},
        {"a reminder's stored progress", [] { return reminderProgress(0.95); }, "0.94999999999999996"},
    };
    for (const bool guarded : {false, true}) {
        for (const auto& row : rows) {
            // Set afresh for each row, since the guard changes the process's locale and the next
            // row must not start from what the last one left.
            const testing::ScopedProcessLocale polish("pl_PL.UTF-8");
            // Where the Polish locale cannot be set the test stops here, as the rows would pass
            // without having met a decimal comma.
            ASSERT_TRUE(polish.active());
            if (guarded) platform::useCNumericLocale();
            char printed[8];
            // Asks the C library itself which separator is in force, so each pass is proved to run
            // under the locale it claims.
            std::snprintf(printed, sizeof printed, "%.1f", 0.5);
            ASSERT_STREQ(printed, guarded ? "0.5" : "0,5");
            // Must come before the row runs: a budget or a crossing left by an earlier row would
            // change what this one sees.
            forgetStoredData();
            EXPECT_EQ(row.observed(), row.expected) << row.what << (guarded ? " (LC_NUMERIC C)" : " (pl_PL)");
        }
    }
}

}  // namespace
}  // namespace corvane
