// The notifications v2 wrappers against the real core (its test variant).
#include <algorithm>

#include <gtest/gtest.h>

#include "shared/bindings/BridgeRuntime.h"
#include "shared/bindings/NotificationsFunctions.h"

namespace corvane {
namespace {

TEST(NotificationsCalls, ContractCheckPassesAndConstantsAnswer) {
    // The checksum table includes every notification function.
    EXPECT_EQ(bridgeInitState(), BridgeInitState::ready);
    EXPECT_EQ(notificationsV2RuleVersion(), 3);
    EXPECT_EQ(notificationsV2UsageThresholdLadder(9200), (std::vector<std::uint16_t>{9200, 9500, 10000}));
    EXPECT_EQ(notificationsV2UsageThresholdLadder(8000), (std::vector<std::uint16_t>{8000, 9500, 10000}));
    EXPECT_TRUE(notificationsV2UsageThresholdLadder(10001).empty());
    EXPECT_EQ(notificationsV2AccountScope(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(notificationsV2DeviceDigest("device"), notificationsV2AccountScope("device"));

    const auto settings = notificationsV2DefaultSettings();
    EXPECT_EQ(settings.usageBaseThresholdBasisPoints, 8000);
    EXPECT_EQ(settings.dailyCap, 8u);
    ASSERT_TRUE(settings.quietHours);
    EXPECT_EQ(settings.quietHours->endHour, 7u);
    EXPECT_EQ(settings.weeklyDigestWeekday, 0);
}

TEST(NotificationsCalls, CatalogLedgerAndKeyDigests) {
    const auto rows = notificationsV2Catalog();
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
    const auto weekly = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "digest.weekly"; });
    ASSERT_NE(weekly, rows.end());
    EXPECT_EQ(weekly->event, NotificationsV2Event::digestWeekly);
    EXPECT_FALSE(weekly->defaultEnabled);
    EXPECT_EQ(notificationsV2CatalogDigest().size(), 64u);
    EXPECT_FALSE(notificationsV2CatalogJson().empty());

    const auto device = notificationsV2DeviceDigest("device");
    const auto created = notificationsV2EmptyLedgerJson(device);
    const auto* c = std::get_if<NotificationsV2LedgerResult::Created>(&created.value);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->ledgerJson.find(device), std::string::npos);
    std::string upper = device;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    const auto refused = notificationsV2EmptyLedgerJson(upper);
    ASSERT_TRUE(std::holds_alternative<NotificationsV2LedgerResult::Rejected>(refused.value));
    EXPECT_EQ(std::get<NotificationsV2LedgerResult::Rejected>(refused.value).code, NotificationsV2ErrorCode::invalidLedger);

    NotificationsV2EventKeyInput key{NotificationsV2Event::usageThreshold, notificationsV2AccountScope("a"),
                                     NotificationsV2KeyScope::Window{"claude-subscription",
                                                                     "claude-subscription:five_hour:18000", std::nullopt},
                                     std::uint16_t{8000}};
    const auto computed = notificationsV2EventKeyDigest(key);
    ASSERT_TRUE(std::holds_alternative<NotificationsV2EventKeyResult::Computed>(computed.value));
    key.levelBasisPoints.reset();
    const auto noLevel = notificationsV2EventKeyDigest(key);
    ASSERT_TRUE(std::holds_alternative<NotificationsV2EventKeyResult::Rejected>(noLevel.value));
    EXPECT_EQ(std::get<NotificationsV2EventKeyResult::Rejected>(noLevel.value).code,
              NotificationsV2ErrorCode::invalidEventKey);
}

TEST(NotificationsCalls, EvaluationResultsPassThrough) {
    NotificationsV2EvaluationInput input{};
    input.accountScopeDigest = notificationsV2AccountScope("a");
    input.device = {notificationsV2DeviceDigest("d"), true, false};
    input.settings = notificationsV2DefaultSettings();
    input.nowIso = "2026-03-01T08:00:00Z";
    EXPECT_TRUE(std::holds_alternative<NotificationsV2EvaluationResult::Absent>(evaluateNotificationsV2(input).value));
    input.snapshotRawJson = "not json";
    const auto r = evaluateNotificationsV2(input);
    ASSERT_TRUE(std::holds_alternative<NotificationsV2EvaluationResult::Rejected>(r.value));
    EXPECT_EQ(std::get<NotificationsV2EvaluationResult::Rejected>(r.value).code, NotificationsV2ErrorCode::malformedJson);
    input.snapshotRawJson = R"({"schemaVersion":2})";
    EXPECT_EQ(std::get<NotificationsV2EvaluationResult::Rejected>(evaluateNotificationsV2(input).value).code,
              NotificationsV2ErrorCode::unsupportedSchema);
}

}  // namespace
}  // namespace corvane
