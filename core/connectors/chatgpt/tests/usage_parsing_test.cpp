// ChatGPT usage document: typed reading, reset times and drift notes.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include <date/date.h>

#include "core/connectors/chatgpt/chatgpt_usage.h"

using namespace corvane_connectors;
using namespace corvane_connectors::chatgpt_official;

namespace {

ChatGptUsageResponse parse_chatgpt_ok(const std::string& body) {
    auto r = chatgpt_official::parse_usage_response(body);
    EXPECT_TRUE(r.ok()) << body << " -> " << (r.ok() ? "" : r.error().display());
    return r.ok() ? r.value() : ChatGptUsageResponse{};
}

TEST(ChatGptUsageParse, FullDocument) {
    auto r = parse_chatgpt_ok(R"({
        "plan_type":"plus","email":"x@example.com","user_id":"u","account_id":"a","promo":null,
        "rate_limit":{"primary_window":{"used_percent":42.5,"limit_window_seconds":18000,
                                         "reset_after_seconds":600,"reset_at":1767240000},
                      "secondary_window":{"used_percent":7,"limit_window_seconds":604800,"reset_at":1767800000}},
        "additional_rate_limits":[{"limit_name":"codex","metered_feature":"codex_cli",
            "rate_limit":{"primary_window":{"used_percent":3}}}],
        "credits":{"has_credits":true,"unlimited":false,"balance":"12.50"},
        "rate_limit_reached_type":{"type":"primary"},
        "rate_limit_reset_credits":{"available_count":2,"credits":[
            {"id":"g1","reset_type":"weekly","status":"available","granted_at":1700000000,"expires_at":1800000000,
             "title":"Bonus","description":null}]}
    })");
    EXPECT_EQ(r.planType, "plus");
    ASSERT_TRUE(r.rateLimit && r.rateLimit->primaryWindow && r.rateLimit->secondaryWindow);
    EXPECT_EQ(*r.rateLimit->primaryWindow, (RateLimitWindowSnapshot{42.5, 18000, 600, 1767240000}));
    EXPECT_EQ(*r.rateLimit->secondaryWindow, (RateLimitWindowSnapshot{7, 604800, 0, 1767800000}));
    ASSERT_EQ(r.additionalRateLimits.size(), 1u);
    EXPECT_EQ(r.additionalRateLimits[0].limitName, "codex");
    EXPECT_EQ(r.additionalRateLimits[0].meteredFeature, "codex_cli");
    ASSERT_TRUE(r.additionalRateLimits[0].rateLimit);
    EXPECT_EQ(r.additionalRateLimits[0].rateLimit->primaryWindow->usedPercent, 3);
    EXPECT_EQ(r.credits, (CreditStatusDetails{true, false, "12.50"}));
    EXPECT_EQ(r.rateLimitReachedType, Json::parse(R"({"type":"primary"})"));
    ASSERT_TRUE(r.rateLimitResetCredits);
    EXPECT_EQ(r.rateLimitResetCredits->availableCount, 2);
    ASSERT_TRUE(r.rateLimitResetCredits->credits);
    EXPECT_EQ(r.rateLimitResetCredits->credits->at(0),
              (RateLimitResetCredit{"g1", "weekly", "available", 1700000000, 1800000000, "Bonus", std::nullopt}));
    EXPECT_TRUE(r.schemaDriftNotes.empty());
}

TEST(ChatGptUsageParse, EmptyObjectAndArrayTopLevels) {
    auto r = parse_chatgpt_ok("{}");
    EXPECT_EQ(r, ChatGptUsageResponse{});
    auto positional = parse_chatgpt_ok(R"(["pro",{"primary_window":[50,300,1,2]}])");
    EXPECT_EQ(positional.planType, "pro");
    ASSERT_TRUE(positional.rateLimit && positional.rateLimit->primaryWindow);
    EXPECT_EQ(*positional.rateLimit->primaryWindow, (RateLimitWindowSnapshot{50, 300, 1, 2}));
    EXPECT_TRUE(positional.schemaDriftNotes.empty());
}

TEST(ChatGptUsageParse, FailuresAreResponseParse) {
    for (const char* body : {"nope", "{} {}", "42", R"("x")", "null", R"({"additional_rate_limits":["x"]})",
                             R"({"additional_rate_limits":[{},null]})", R"(["p",null,[],null,null,null,"extra"])"}) {
        auto r = chatgpt_official::parse_usage_response(body);
        ASSERT_FALSE(r.ok()) << body;
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse) << body;
    }
}

TEST(ChatGptUsageParse, WindowReadingRules) {
    struct Row {
        const char* window;
        std::optional<RateLimitWindowSnapshot> want;
    };
    const Row rows[] = {
        {R"({"used_percent":null})", std::nullopt},
        {R"({"limit_window_seconds":5})", std::nullopt},
        {R"({"used_percent":"42"})", std::nullopt},
        {R"({"used_percent":true})", std::nullopt},
        {R"("window")", std::nullopt},
        {R"({"used_percent":150,"limit_window_seconds":"18000"})", RateLimitWindowSnapshot{150, 18000, 0, 0}},
        {R"({"used_percent":1,"limit_window_seconds":18000.5})", RateLimitWindowSnapshot{1, 18001, 0, 0}},
        {R"({"used_percent":1,"limit_window_seconds":null,"reset_at":"-7.5","reset_after_seconds":[]})",
         RateLimitWindowSnapshot{1, 0, 0, -8}},
        {R"({"used_percent":-0.5,"reset_at":1e30})",
         RateLimitWindowSnapshot{-0.5, 0, 0, std::numeric_limits<std::int64_t>::max()}},
        {R"([1,2,3,4,5])", std::nullopt},
    };
    for (const auto& row : rows) {
        auto r = parse_chatgpt_ok(std::string(R"({"rate_limit":{"primary_window":)") + row.window + "}}");
        ASSERT_TRUE(r.rateLimit) << row.window;
        EXPECT_EQ(r.rateLimit->primaryWindow, row.want) << row.window;
    }
    EXPECT_FALSE(parse_chatgpt_ok(R"({"rate_limit":null})").rateLimit);
    EXPECT_FALSE(parse_chatgpt_ok(R"({"rate_limit":"x"})").rateLimit);
    EXPECT_FALSE(parse_chatgpt_ok(R"({"rate_limit":[null,null,null]})").rateLimit);
}

TEST(ChatGptUsageParse, ResetTimeTable) {
    using std::chrono::seconds;
    using std::chrono::sys_seconds;
    const std::int64_t lastSupported = 8210298412799;  // 262143-12-31T23:59:59Z
    const std::pair<std::int64_t, std::optional<sys_seconds>> rows[] = {
        {0, std::nullopt},
        {-5, std::nullopt},
        {1, sys_seconds{seconds{1}}},
        {86399, sys_seconds{seconds{86399}}},
        {1767240000, sys_seconds{date::sys_days{date::year{2026} / 1 / 1}} + seconds{4 * 3600}},
        {lastSupported, sys_seconds{seconds{lastSupported}}},
        {lastSupported + 1, std::nullopt},
        {185480451503999, std::nullopt},
        {185480451504000, std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const auto& [resetAt, want] : rows) {
        RateLimitWindowSnapshot w;
        w.resetAt = resetAt;
        w.resetAfterSeconds = 99;  // plays no part
        EXPECT_EQ(w.reset_at_utc(), want) << resetAt;
    }
}

TEST(ChatGptUsageParse, LenientMembers) {
    auto r = parse_chatgpt_ok(R"({"plan_type":5,"additional_rate_limits":[{"limit_name":null,"metered_feature":7,
        "rate_limit":"x"},[]],"rate_limit_reached_type":"primary"})");
    EXPECT_EQ(r.planType, "5");
    ASSERT_EQ(r.additionalRateLimits.size(), 2u);
    EXPECT_EQ(r.additionalRateLimits[0], (AdditionalRateLimitDetails{"", "7", std::nullopt}));
    EXPECT_EQ(r.additionalRateLimits[1], AdditionalRateLimitDetails{});
    EXPECT_EQ(r.rateLimitReachedType, Json("primary"));
    EXPECT_TRUE(parse_chatgpt_ok(R"({"additional_rate_limits":null})").additionalRateLimits.empty());
    EXPECT_TRUE(parse_chatgpt_ok(R"({"additional_rate_limits":{"a":1}})").additionalRateLimits.empty());
    EXPECT_FALSE(parse_chatgpt_ok(R"({"plan_type":null,"rate_limit_reached_type":null})").planType);
    EXPECT_FALSE(parse_chatgpt_ok(R"({"rate_limit_reached_type":null})").rateLimitReachedType);
}

TEST(ChatGptUsageParse, CreditsTable) {
    struct Row {
        const char* credits;
        std::optional<CreditStatusDetails> want;
    };
    const Row rows[] = {
        {R"({"balance":12.5})", CreditStatusDetails{false, false, "12.5"}},
        {R"({"has_credits":"TRUE","unlimited":"yes"})", CreditStatusDetails{true, false, std::nullopt}},
        {R"({"has_credits":1,"unlimited":1.0,"balance":null})", CreditStatusDetails{true, false, std::nullopt}},
        {R"({"has_credits":-3,"unlimited":"1","balance":true})", CreditStatusDetails{true, true, "true"}},
        {R"({"has_credits":18446744073709551615,"balance":{}})", CreditStatusDetails{false, false, std::nullopt}},
        {"null", std::nullopt},
        {"7", std::nullopt},
    };
    for (const auto& row : rows) {
        auto r = parse_chatgpt_ok(std::string(R"({"credits":)") + row.credits + "}");
        EXPECT_EQ(r.credits, row.want) << row.credits;
    }
}

TEST(ChatGptUsageParse, ResetCreditSummaryIsAllOrNothing) {
    struct Row {
        const char* value;
        std::optional<RateLimitResetCreditsSummary> want;
    };
    const RateLimitResetCredit camel{"c", "daily", "", 5, std::nullopt, std::nullopt, "d"};
    const Row rows[] = {
        {"3", RateLimitResetCreditsSummary{3, std::nullopt}},
        {"-2", RateLimitResetCreditsSummary{-2, std::nullopt}},
        {"3.5", std::nullopt},
        {"3.0", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {R"("3")", std::nullopt},
        {"true", std::nullopt},
        {"[3]", std::nullopt},
        {"null", std::nullopt},
        {"{}", RateLimitResetCreditsSummary{}},
        {R"({"availableCount":4,"credits":null})", RateLimitResetCreditsSummary{4, std::nullopt}},
        {R"({"available_count":4,"availableCount":4})", std::nullopt},
        {R"({"available_count":1.5})", std::nullopt},
        {R"({"available_count":"1"})", std::nullopt},
        {R"({"credits":{}})", std::nullopt},
        {R"({"credits":[]})", RateLimitResetCreditsSummary{std::nullopt, std::vector<RateLimitResetCredit>{}}},
        {R"({"credits":[{"id":"c","resetType":"daily","grantedAt":5,"description":"d"}]})",
         RateLimitResetCreditsSummary{std::nullopt, std::vector<RateLimitResetCredit>{camel}}},
        {R"({"available_count":1,"credits":[{"granted_at":null}]})", std::nullopt},
        {R"({"available_count":1,"credits":[{"granted_at":1.0}]})", std::nullopt},
        {R"({"available_count":1,"credits":[{"id":null}]})", std::nullopt},
        {R"({"available_count":1,"credits":[{"reset_type":"a","resetType":"b"}]})", std::nullopt},
        {R"({"available_count":1,"credits":[{"expires_at":"5"}]})", std::nullopt},
        {R"({"available_count":1,"credits":[{"title":5}]})", std::nullopt},
        {R"({"available_count":1,"credits":[{},7]})", std::nullopt},
    };
    for (const auto& row : rows) {
        auto r = parse_chatgpt_ok(std::string(R"({"rate_limit_reset_credits":)") + row.value + "}");
        EXPECT_EQ(r.rateLimitResetCredits, row.want) << row.value;
        EXPECT_TRUE(r.schemaDriftNotes.empty()) << row.value;  // never noted
    }
}

TEST(ChatGptUsageDrift, NotesTable) {
    struct Row {
        const char* body;
        std::vector<std::string> notes;
    };
    const Row rows[] = {
        {"{}", {}},
        {R"([{"foo":1}])", {}},
        {R"({"email":1,"promo":[],"user_id":{},"account_id":null,"model_usage":1,"spend_control":1,
             "rate_limit_upsell":1})",
         {}},
        {R"({"zeta":1,"foo":null,"alpha":{}})",
         {"unknown top-level field: alpha", "unknown top-level field: foo", "unknown top-level field: zeta"}},
        {R"({"rate_limit":{"primary_window":{"used_percent":null}}})",
         {"rate_limit.primary_window.used_percent: missing reading; window omitted"}},
        {R"({"rate_limit":{"primary_window":{"used_percent":"42"}}})",
         {"rate_limit.primary_window.used_percent: expected number, got string"}},
        {R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":"18000"}}})",
         {"rate_limit.primary_window.limit_window_seconds: expected number, got string"}},
        {R"({"rate_limit":{"secondary_window":{"reset_at":null,"reset_after_seconds":null,"limit_window_seconds":null},
             "primary_window":[]}})",
         {"rate_limit.primary_window: expected object, got array",
          "rate_limit.secondary_window.used_percent: missing reading; window omitted",
          "rate_limit.secondary_window.limit_window_seconds: null coerced to 0",
          "rate_limit.secondary_window.reset_after_seconds: null coerced to 0",
          "rate_limit.secondary_window.reset_at: null coerced to 0"}},
        {R"({"plan_type":1,"rate_limit":[],"additional_rate_limits":{},"credits":"x","code_review_rate_limit":5})",
         {"plan_type: expected string, got number", "rate_limit: expected object, got array",
          "additional_rate_limits: expected array, got object", "credits: expected object, got string",
          "code_review_rate_limit: expected object, got number"}},
        {R"({"additional_rate_limits":[{"limit_name":"a"},{"limit_name":null,"metered_feature":null,
             "rate_limit":{"primary_window":{}}}]})",
         {"additional_rate_limits[1].limit_name: null coerced to empty string",
          "additional_rate_limits[1].metered_feature: null coerced to empty string",
          "additional_rate_limits[1].rate_limit.primary_window.used_percent: missing reading; window omitted"}},
        {R"({"additional_rate_limits":[{"rate_limit":7}]})",
         {"additional_rate_limits[0].rate_limit: expected object, got number"}},
        {R"({"credits":{"balance":12.5,"has_credits":null,"unlimited":"no"}})",
         {"credits.has_credits: null coerced to false", "credits.unlimited: expected boolean, got string",
          "credits.balance: expected string, got number"}},
        {R"({"code_review_rate_limit":{"primary_window":{"used_percent":true}}})",
         {"code_review_rate_limit.primary_window.used_percent: expected number, got boolean"}},
        {R"({"foo":1,"code_review_rate_limit":{"primary_window":5},"plan_type":null,
             "rate_limit":{"primary_window":{"used_percent":null}}})",
         {"unknown top-level field: foo", "rate_limit.primary_window.used_percent: missing reading; window omitted",
          "code_review_rate_limit.primary_window: expected object, got number"}},
    };
    for (const auto& row : rows) {
        auto r = parse_chatgpt_ok(row.body);
        EXPECT_EQ(r.schemaDriftNotes, row.notes) << row.body;
    }
}

TEST(ChatGptUsageDrift, MissingReadingOmitsTheWindowAndSaysSo) {
    auto r = parse_chatgpt_ok(R"({"rate_limit":{"primary_window":{"used_percent":null,"reset_at":5},
        "secondary_window":{"used_percent":9,"limit_window_seconds":null}},"mystery":{}})");
    ASSERT_TRUE(r.rateLimit);
    EXPECT_FALSE(r.rateLimit->primaryWindow);
    ASSERT_TRUE(r.rateLimit->secondaryWindow);
    EXPECT_EQ(r.rateLimit->secondaryWindow->limitWindowSeconds, 0);
    EXPECT_EQ(r.schemaDriftNotes, (DriftNotes{"unknown top-level field: mystery",
                                              "rate_limit.primary_window.used_percent: missing reading; window omitted",
                                              "rate_limit.secondary_window.limit_window_seconds: null coerced to 0"}));
}

TEST(ChatGptUsageDrift, CodeReviewLimitIsCheckedButNotRead) {
    auto r = parse_chatgpt_ok(R"({"code_review_rate_limit":{"primary_window":{"used_percent":"x"}}})");
    EXPECT_FALSE(r.rateLimit);
    EXPECT_EQ(r.schemaDriftNotes,
              (DriftNotes{"code_review_rate_limit.primary_window.used_percent: expected number, got string"}));
}

}  // namespace
