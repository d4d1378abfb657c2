#include <gtest/gtest.h>

#include <cmath>

#include "shared/model/ExtraUsage.h"
#include "shared/model/Localization.h"

using namespace corvane;
using nlohmann::json;

TEST(ExtraUsageStateTest, EmptyObjectReadsDefaults) {
    auto s = ExtraUsageState::fromJson(json::object());
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.monthCapUSD);
    EXPECT_EQ(s.spentMonthToDateUSD, 0);
    EXPECT_EQ(s.lastUpdatedAt, distantPast());
    EXPECT_FALSE(s.sourceNote);
    EXPECT_EQ(s.currency(), "USD");
}

TEST(ExtraUsageStateTest, LegacyCurrencyKeyIsReadAndNeverWritten) {
    auto s = ExtraUsageState::fromJson(json::parse(R"({"currency":"  eur \n","spentMonthToDateUSD":4.5})"));
    EXPECT_EQ(s.extraUsageCurrency, "EUR");
    json written = s.toJson();
    EXPECT_EQ(written["extraUsageCurrency"], "EUR");
    EXPECT_FALSE(written.contains("currency"));
    EXPECT_EQ(ExtraUsageState::fromJson(written), s);

    auto both = ExtraUsageState::fromJson(json::parse(R"({"currency":"eur","extraUsageCurrency":"pln"})"));
    EXPECT_EQ(both.extraUsageCurrency, "PLN");
    EXPECT_THROW(ExtraUsageState::fromJson(json::parse(R"({"enabled":"yes"})")), DecodingError);
}

TEST(ExtraUsageStateTest, CurrencySymbolAndSetters) {
    ExtraUsageState s(true, 50.0, 10, distantPast(), std::nullopt, "eur");
    EXPECT_EQ(s.currencySymbol(), "€");
    s.setCurrency("PLN");
    EXPECT_EQ(s.currencySymbol(), "PLN");
    s.setCurrency("CHF");
    EXPECT_EQ(s.currencySymbol(), "$");
    s.setCurrency("");
    EXPECT_EQ(s.currency(), "USD");
    s.extraUsageCurrency = "";
    EXPECT_EQ(s.currency(), "");
    EXPECT_EQ(s.currencySymbol(), "$");
    ExtraUsageState explicitCode(true, std::nullopt, 1, distantPast(), std::nullopt, "USD", " gbp");
    EXPECT_EQ(explicitCode.currency(), "GBP");
}

TEST(ExtraUsageStateTest, NonFiniteAmountsAreRefused) {
    ExtraUsageState s(true, INFINITY, NAN, distantPast());
    EXPECT_FALSE(s.monthCapUSD);
    EXPECT_EQ(s.spentMonthToDateUSD, 0);
    // Parsed text cannot hold them, but a value tree built in memory can.
    auto read = ExtraUsageState::fromJson(json{{"monthCapUSD", INFINITY}, {"spentMonthToDateUSD", -INFINITY}});
    EXPECT_FALSE(read.monthCapUSD);
    EXPECT_EQ(read.spentMonthToDateUSD, 0);
    s.spentMonthToDateUSD = NAN;  // a direct write still encodes to valid JSON
    EXPECT_EQ(s.toJson()["spentMonthToDateUSD"], 0.0);
}

TEST(SubscriptionConnectorIssueTest, Classifies) {
    setPolishLanguageOverride(false);
    struct Case {
        std::optional<std::string> kind;
        const char* message;
        SubscriptionConnectorIssueState expected;
    };
    const Case cases[] = {
        {std::nullopt, "Server said HTTP 403 Forbidden", SubscriptionConnectorIssueState::needsReconnect},
        {std::string("AUTH"), "", SubscriptionConnectorIssueState::needsReconnect},
        {std::string("empty_payload"), "", SubscriptionConnectorIssueState::needsReconnect},
        {std::string("network"), "timed out", SubscriptionConnectorIssueState::retrying},
        {std::nullopt, "Your session has expired", SubscriptionConnectorIssueState::needsReconnect},
        {std::nullopt, "Blocked by Cloudflare", SubscriptionConnectorIssueState::needsReconnect},
        {std::nullopt, "rate limited, try later", SubscriptionConnectorIssueState::retrying},
    };
    for (const auto& c : cases) {
        auto issue = SubscriptionConnectorIssuePolicy::issue("Claude", c.kind, c.message);
        EXPECT_EQ(issue.state, c.expected) << c.message;
        EXPECT_TRUE(issue.gaugeShouldBeUnknown);
        EXPECT_EQ(issue.message, c.message);
    }
    auto reconnect = SubscriptionConnectorIssuePolicy::issue("x", std::nullopt, "HTTP 403");
    EXPECT_EQ(reconnect.title, "Connector stopped working");
    EXPECT_EQ(reconnect.badge, "Reconnect");
    auto retry = SubscriptionConnectorIssuePolicy::issue("x", std::string("other"), "boom");
    EXPECT_EQ(retry.title, "Usage temporarily unavailable");
    EXPECT_EQ(retry.badge, "Retrying");
    setPolishLanguageOverride(true);
    EXPECT_EQ(SubscriptionConnectorIssuePolicy::issue("x", std::nullopt, "boom").badge, "Ponawianie");
    setPolishLanguageOverride(std::nullopt);
}
