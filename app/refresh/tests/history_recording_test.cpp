// A refresh against fake providers reaches the three history files through
// the snapshot writer: the older per-day store, the hourly usage store and
// the usage-history document.
#include "app/refresh/tests/refresh_test_support.h"

#include <set>

#include "platform/base/atomic_file.h"
#include "shared/history/SnapshotHistoryRecorders.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {
namespace {

using testing::RefreshTest;
using testing::ScriptedResponse;

class HistoryRecordingTest : public RefreshTest {
protected:
    void TearDown() override {
        SpendSnapshot::setHistoryRecorders({});
        RefreshTest::TearDown();
    }
    static std::string bytesOf(const std::optional<std::filesystem::path>& file) {
        auto bytes = file ? platform::readFile(*file) : platform::ReadResult(platform::FileError{});
        return bytes ? bytes.value() : std::string();
    }
};

TEST_F(HistoryRecordingTest, ARefreshLeavesSamplesInAllThreeHistoryFiles) {
    server.on("GET", "/api/organizations/org-1/usage",
              ScriptedResponse::json(200, R"({"five_hour":{"utilization":10.5,"resets_at":"2099-01-01T00:00:00Z"},)"
                                          R"("seven_day":{"utilization":20}})"));
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    server.on("GET", "/backend-api/wham/usage",
              ScriptedResponse::json(200, R"({"plan_type":"plus","rate_limit":{"primary_window":)"
                                          R"({"used_percent":12,"limit_window_seconds":18000}}})"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    KeychainVault::write("chatgpt_account_id", "acct-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();

    // The three stores on the shared folder, as the composition root builds them.
    const auto folder = SpendSnapshot::snapshotURL()->parent_path();
    UsageHistoryStore days(UsageHistoryStore::defaultURL());
    HourlyUsageStore hourly(HourlyUsageStore::defaultURL(), HourlyUsageStore::defaultMaxSamples);
    UsageHistoryRepository::Options options;
    options.lockDirectory = folder;
    options.legacyDays = [&] { return days.availability(); };
    UsageHistoryRepository repository(std::move(options));
    installSnapshotHistoryRecorders({.days = days, .hourly = hourly, .repository = repository});

    refreshOnce();
    days.waitForPendingWork();
    hourly.waitForPendingWork();
    repository.waitForPendingWork();

    const auto recordedDays = UsageHistoryStore::decode(bytesOf(UsageHistoryStore::defaultURL()));
    ASSERT_TRUE(recordedDays);
    ASSERT_EQ(recordedDays->size(), 1u);
    for (const char* slug : {"claude-subscription", "chatgpt-subscription"}) {
        ASSERT_TRUE(recordedDays->front().providers.count(slug)) << slug;
        EXPECT_TRUE(recordedDays->front().providers.at(slug).maxPercent) << slug;
    }

    const auto hourlySamples = HourlyUsageStore::decode(bytesOf(HourlyUsageStore::defaultURL()));
    ASSERT_TRUE(hourlySamples);
    ASSERT_EQ(hourlySamples->size(), 1u);
    EXPECT_EQ(hourlySamples->front().providers.size(), 2u);

    const auto document = UsageHistoryRepository::decode(bytesOf(UsageHistoryRepository::defaultURL()));
    ASSERT_TRUE(document);
    EXPECT_TRUE(document.file().migratedLocalHistory);
    std::set<std::string> carriers;
    for (const auto& s : document.file().samples)
        if (s.origin == UsageHistorySampleOrigin::carrier) carriers.insert(s.providerSlug + " " + s.seriesID);
    EXPECT_EQ(carriers.size(), 3u) << ::testing::PrintToString(carriers);
    EXPECT_EQ(document.file().samples.size(), 5u);  // and the imported day of each provider
}

}  // namespace
}  // namespace corvane
