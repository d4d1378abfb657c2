// Claude usage document: typed reading, window labels, plan hints, drift notes.
#include <gtest/gtest.h>

#include <chrono>

#include <date/date.h>

#include "core/connectors/claude/claude_ai_usage.h"

using namespace corvane_connectors;
using namespace corvane_connectors::claude_ai_official;
using namespace std::chrono_literals;

namespace {

ClaudeAiUsageResponse parse_ok(const std::string& body) {
    auto r = parse_usage_response(body);
    EXPECT_TRUE(r.ok()) << body << " -> " << (r.ok() ? "" : r.error().display());
    return r.ok() ? r.value() : ClaudeAiUsageResponse{};
}

UtcInstant at(date::sys_days day, std::chrono::seconds time) { return UtcInstant(day) + time; }

TEST(ClaudeUsageParse, FixedWindowConvertsItsResetToUtc) {
    auto r = parse_ok(R"({"five_hour":{"utilization":12.5,"resets_at":"2026-01-01T05:00:00+02:00","extra":1}})");
    ASSERT_TRUE(r.fiveHour);
    EXPECT_EQ(r.fiveHour->utilization, 12.5);
    EXPECT_EQ(r.fiveHour->resetsAt, at(date::year{2026} / 1 / 1, 3h));
    EXPECT_FALSE(r.sevenDay);
    EXPECT_FALSE(r.sevenDayOpus);
    EXPECT_FALSE(r.extraUsage);
    EXPECT_TRUE(r.extraWindows.empty());
    EXPECT_TRUE(r.limitWindows.empty());
    EXPECT_TRUE(r.schemaDriftNotes.empty());
}

TEST(ClaudeUsageParse, EveryFixedWindowHasItsField) {
    auto r = parse_ok(R"({"five_hour":{"utilization":1},"seven_day":{"utilization":2},
        "seven_day_sonnet":{"utilization":3},"seven_day_oauth_apps":{"utilization":4},
        "seven_day_cowork":{"utilization":5},"seven_day_omelette":{"utilization":6},
        "seven_day_opus":{"utilization":7,"monthly_limit":-3,"resets_at":null}})");
    ASSERT_TRUE(r.fiveHour && r.sevenDay && r.sevenDaySonnet && r.sevenDayOauthApps && r.sevenDayCowork &&
                r.sevenDayOmelette && r.sevenDayOpus);
    EXPECT_EQ(r.sevenDayOmelette->utilization, 6);
    EXPECT_EQ(r.sevenDayOpus->utilization, 7);
    EXPECT_EQ(r.sevenDayOpus->monthlyLimit, -3.0);  // taken unchanged
    EXPECT_FALSE(r.sevenDayOpus->resetsAt);
    EXPECT_TRUE(r.extraWindows.empty());
}

TEST(ClaudeUsageParse, WindowsWithoutNumericUtilizationAreAbsentNotErrors) {
    for (const char* body : {R"({"five_hour":{"utilization":null}})", R"({"five_hour":{"utilization":"3"}})",
                             R"({"five_hour":{"resets_at":"junk"}})", R"({"five_hour":[3,null]})",
                             R"({"five_hour":7})", R"({"seven_day_opus":{"monthly_limit":"x"}})"}) {
        auto r = parse_ok(body);
        EXPECT_FALSE(r.fiveHour) << body;
        EXPECT_FALSE(r.sevenDayOpus) << body;
    }
}

TEST(ClaudeUsageParse, MalformedValuesFailTheWholeParse) {
    const char* bodies[] = {
        "not json",
        R"({"five_hour":{"utilization":1}} x)",
        R"([{"five_hour":{"utilization":1}}])",
        R"("text")",
        R"({"five_hour":{"utilization":3,"resets_at":7}})",
        R"({"seven_day":{"utilization":3,"resets_at":"yesterday"}})",
        R"({"seven_day_opus":{"utilization":40,"monthly_limit":"lots"}})",
        R"({"extra_usage":5})",
        R"({"extra_usage":"on"})",
        R"({"extra_usage":{"is_enabled":"yes"}})",
        R"({"extra_usage":{"currency":5}})",
        R"({"extra_usage":{"disabled_reason":{}}})",
        R"({"extra_usage":[true,1,2,3,"USD",null,2,"one too many"]})",
    };
    for (const char* body : bodies) {
        auto r = parse_usage_response(body);
        ASSERT_FALSE(r.ok()) << body;
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse) << body;
        EXPECT_FALSE(r.error().text().empty()) << body;
    }
}

TEST(ClaudeUsageParse, RepeatedMemberKeepsTheLastValue) {
    auto r = parse_ok(R"({"five_hour":{"utilization":1},"five_hour":{"utilization":9}})");
    ASSERT_TRUE(r.fiveHour);
    EXPECT_EQ(r.fiveHour->utilization, 9);
}

TEST(ClaudeUsageParse, ExtraWindowsInNameOrderWithLabels) {
    auto r = parse_ok(R"({
        "seven_day_claude_code":{"utilization":10,"resets_at":"2026-02-01T00:00:00Z"},
        "daily_api_requests":{"utilization":20},
        "five_hour_opus":{"utilization":30},
        "monthly_":{"utilization":40},
        "foo_bar":{"utilization":4},
        "foo_baz":{"resets_at":null},
        "seven_day_breakdown":{"utilization":50},
        "daily_pair":[60,"2026-03-01T00:00:00Z"],
        "daily_triple":[1,null,3],
        "daily_text":"7",
        "daily_null":null,
        "daily_badreset":{"utilization":1,"resets_at":5},
        "limits":{"utilization":1},
        "extra_usage":null
    })");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& [key, bucket] : r.extraWindows) got.emplace_back(key, humanize_window_key(key));
    const std::vector<std::pair<std::string, std::string>> want = {
        {"daily_api_requests", "Daily \u00B7 API requests"},
        {"daily_pair", "Daily \u00B7 Pair"},
        {"five_hour_opus", "Opus session"},
        {"foo_bar", "Foo Bar"},
        {"monthly_", "Monthly \u00B7 Window"},
        {"seven_day_claude_code", "Weekly \u00B7 Claude code"},
    };
    EXPECT_EQ(got, want);
    ASSERT_EQ(r.extraWindows.size(), want.size());
    EXPECT_EQ(r.extraWindows[1].second.utilization, 60);
    EXPECT_EQ(r.extraWindows[1].second.resetsAt, at(date::year{2026} / 3 / 1, 0s));
    EXPECT_EQ(r.extraWindows[5].second.resetsAt, at(date::year{2026} / 2 / 1, 0s));
}

TEST(ClaudeUsageParse, LimitsKeepReadableElementsInArrayOrder) {
    auto r = parse_ok(R"({"limits":[
        {"kind":"  weekly_sonnet  ","percent":80,"group":"g","severity":"warn","is_active":true},
        {"kind":"weekly_scoped","percent":10,"scope":{"model":{"display_name":"Model X"}}},
        {"kind":"weekly_scoped","percent":11,"scope":{"model":{"display_name":"   "}}},
        {"kind":"session","percent":1,"resets_at":"not a date"},
        {"kind":"session","percent":2,"resets_at":null,"is_active":"true"},
        {"kind":"   ","percent":3},
        {"kind":"weekly_all"},
        {"kind":"weekly_all","percent":"4"},
        {"kind":5,"percent":4},
        "session",
        {"kind":"weekly_opus","percent":150,"resets_at":"2026-01-01T00:00:00Z"}
    ]})");
    ASSERT_EQ(r.limitWindows.size(), 5u);
    const auto& l = r.limitWindows;
    EXPECT_EQ(l[0].kind, "weekly_sonnet");
    EXPECT_EQ(l[0].percent, 80);
    EXPECT_EQ(l[0].group, "g");
    EXPECT_EQ(l[0].severity, "warn");
    EXPECT_TRUE(l[0].isActive);
    EXPECT_EQ(l[1].scopeModelDisplayName, "Model X");
    EXPECT_FALSE(l[2].scopeModelDisplayName);
    EXPECT_EQ(l[3].percent, 2);
    EXPECT_FALSE(l[3].resetsAt);
    EXPECT_FALSE(l[3].isActive);
    EXPECT_EQ(l[4].percent, 150);  // no range check
    EXPECT_EQ(l[4].resetsAt, at(date::year{2026} / 1 / 1, 0s));
}

TEST(ClaudeUsageParse, ExtraUsageAmountsAndFallbacks) {
    struct Row {
        const char* extra;
        std::optional<double> monthly, used, utilization;
        std::string currency;
        std::optional<bool> enabled;
    };
    const Row rows[] = {
        {R"({"used_credits":500,"monthly_limit":2000})", 2000, 500, 25, "USD", std::nullopt},
        {R"({"used_credits":500,"monthly_limit":2000,"utilization":30})", 2000, 500, 30, "USD", std::nullopt},
        {R"({"used_credits":500,"monthly_limit":0})", 0, 500, std::nullopt, "USD", std::nullopt},
        {R"({"used_credits":-1,"monthly_limit":100,"utilization":-2})", 100, std::nullopt, std::nullopt, "USD",
         std::nullopt},
        {R"({"used_credits":"5","monthly_limit":true,"currency":null,"is_enabled":null})", std::nullopt,
         std::nullopt, std::nullopt, "USD", std::nullopt},
        {R"({"used_credits":-0.0,"currency":"eur","is_enabled":false})", std::nullopt, -0.0, std::nullopt, "eur",
         false},
        {R"([true,1000,250,null,"usd"])", 1000, 250, 25, "usd", true},
    };
    for (const auto& row : rows) {
        auto r = parse_ok(std::string(R"({"extra_usage":)") + row.extra + "}");
        ASSERT_TRUE(r.extraUsage) << row.extra;
        EXPECT_EQ(r.extraUsage->monthlyLimit, row.monthly) << row.extra;
        EXPECT_EQ(r.extraUsage->usedCredits, row.used) << row.extra;
        EXPECT_EQ(r.extraUsage->utilization, row.utilization) << row.extra;
        EXPECT_EQ(r.extraUsage->currency, row.currency) << row.extra;
        EXPECT_EQ(r.extraUsage->isEnabled, row.enabled) << row.extra;
    }
    EXPECT_FALSE(parse_ok(R"({"extra_usage":null})").extraUsage);
}

TEST(ClaudeWindowLabels, Table) {
    const std::pair<const char*, const char*> keys[] = {
        {"five_hour", "Current session (5h)"},
        {"seven_day", "Weekly \u00B7 All models"},
        {"seven_day_sonnet", "Weekly \u00B7 Sonnet only"},
        {"seven_day_opus", "Weekly \u00B7 Opus"},
        {"seven_day_oauth_apps", "Weekly \u00B7 OAuth apps"},
        {"seven_day_cowork", "Weekly \u00B7 Cowork"},
        {"seven_day_omelette", "Weekly \u00B7 Claude Design"},
        {"seven_day_claude_code", "Weekly \u00B7 Claude code"},
        {"seven_day_UI_tools", "Weekly \u00B7 UI tools"},
        {"five_hour_opus", "Opus session"},
        {"five_hour_", "Window session"},
        {"daily_api_requests", "Daily \u00B7 API requests"},
        {"monthly_", "Monthly \u00B7 Window"},
        {"monthly_AI__credits", "Monthly \u00B7 AI credits"},
        {"foo_bar", "Foo Bar"},
        {"__", "Window"},
        {"\xC3\x9F" "eta_GAMMA", "SSeta Gamma"},  // first letter upper-cased by Unicode rules
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
    };
    for (const auto& [key, label] : keys) EXPECT_EQ(humanize_window_key(key), label) << key;

    const std::tuple<const char*, std::optional<std::string>, const char*> limits[] = {
        {"session", std::nullopt, "Current session (5h)"},
        {"weekly_all", std::nullopt, "Weekly \u00B7 All models"},
        {"weekly_opus", std::nullopt, "Weekly \u00B7 Opus"},
        {"weekly_scoped", "Model X", "Weekly \u00B7 Model X"},
        {"weekly_scoped", " Model Y ", "Weekly \u00B7  Model Y "},
        {"weekly_scoped", std::nullopt, "Weekly \u00B7 Scoped"},
        {"weekly_scoped", "  ", "Weekly \u00B7 Scoped"},
        {"weekly_sonnet", std::nullopt, "Weekly \u00B7 Sonnet"},
        {"weekly_", std::nullopt, "Weekly \u00B7 Window"},
        {"oauth_api_usage", std::nullopt, "OAuth API Usage"},
        {"daily", std::nullopt, "Daily"},
        {"daily_requests", std::nullopt, "Daily Requests"},
        {"five_hour", std::nullopt, "Five Hour"},
    };
    for (const auto& [kind, scope, label] : limits) {
        LimitWindow l;
        l.kind = kind;
        l.scopeModelDisplayName = scope;
        EXPECT_EQ(limit_window_label(l), label) << kind;
    }
}

TEST(ClaudePlanHints, Table) {
    const std::pair<const char*, std::optional<std::string>> tiers[] = {
        {"TEAM_MAX_20X_TIER", "max20x"}, {"default_claude_max_20x", "max20x"}, {"max_5x_pro", "max5x"},
        {"claude_pro", "pro"},           {"FREE", "free"},                     {"enterprise", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [tier, hint] : tiers) EXPECT_EQ(plan_hint_from_rate_limit_tier(tier), hint) << tier;

    const std::pair<const char*, std::optional<std::string>> bodies[] = {
        {R"({"seven_day_opus":{"utilization":1,"monthly_limit":1000}})", "max20x"},
        {R"({"seven_day_opus":{"utilization":1,"monthly_limit":999.99}})", "max5x"},
        {R"({"seven_day_opus":{"utilization":1},"seven_day":{"utilization":1}})", "max5x"},
        {R"({"seven_day":{"utilization":0},"five_hour":{"utilization":1}})", "pro"},
        {R"({"five_hour":{"utilization":1}})", "free"},
        {R"({"seven_day":{"utilization":null},"five_hour":{"utilization":1}})", "free"},
        {R"({})", std::nullopt},
        {"not json", std::nullopt},
        {R"({"seven_day":{"utilization":1,"resets_at":3}})", std::nullopt},
    };
    for (const auto& [body, hint] : bodies) EXPECT_EQ(infer_plan_hint_from_json(body), hint) << body;
}

TEST(ClaudeUsageDrift, NotesTable) {
    struct Row {
        const char* body;
        std::vector<std::string> notes;
    };
    const Row rows[] = {
        {R"({})", {}},
        {R"({"five_hour":null})", {}},
        // Unknown names: only arrays and objects that do not look like a window.
        {R"({"daily_extra":[1,2,3]})", {"daily_extra: expected object, got array"}},
        {R"({"foo":{"utilization":3}})", {}},
        {R"({"foo":7,"bar":"x","baz":true,"qux":null})", {}},
        {R"({"foo":[1]})", {"unknown top-level field: foo"}},
        {R"({"zeta":{},"alpha":[]})", {"unknown top-level field: alpha", "unknown top-level field: zeta"}},
        {R"({"daily_foo":{"resets_at":"2026-01-01T00:00:00Z"}})", {"daily_foo.utilization: missing reading; window omitted"}},
        {R"({"daily_foo":{"utilization":null}})", {"daily_foo.utilization: missing reading; window omitted"}},
        {R"({"five_hour":{"utilization":"12","resets_at":5}})",
         {"five_hour.utilization: expected number, got string", "five_hour.resets_at: expected string, got number"}},
        {R"({"seven_day_breakdown":[1],"spend":[1],"tangelo":{}})", {}},
        // Extra usage checks.
        {R"({"extra_usage":{"monthly_limit":null,"used_credits":0}})", {}},
        {R"({"extra_usage":{"monthly_limit":-1,"used_credits":1}})", {"extra_usage.monthly_limit: unavailable reading"}},
        {R"({"extra_usage":{"monthly_limit":1}})", {"extra_usage.used_credits: unavailable reading"}},
        {R"({"extra_usage":{"monthly_limit":1,"used_credits":1,"currency":null}})",
         {"extra_usage.currency: null coerced to USD"}},
        {R"({"extra_usage":{"used_credits":"5"}})",
         {"extra_usage.monthly_limit: unavailable reading", "extra_usage.used_credits: unavailable reading",
          "extra_usage.used_credits: expected number, got string"}},
        {R"({"extra_usage":[null,5,7]})", {"extra_usage: expected object, got array"}},
        // Limits checks.
        {R"({"limits":{}})", {"limits: expected array, got object"}},
        {R"({"limits":[5,{"group":1,"kind":2,"scope":[],"percent":"3","resets_at":4,"severity":false,"is_active":null}]})",
         {"limits[1].group: expected string, got number", "limits[1].kind: expected string, got number",
          "limits[1].scope: expected object, got array", "limits[1].percent: expected number, got string",
          "limits[1].resets_at: expected string, got number", "limits[1].severity: expected string, got boolean",
          "limits[1].is_active: null coerced to false"}},
        // Order: unknown members, window pass, extra usage, limits.
        {R"({"limits":[{"is_active":null}],"extra_usage":{"used_credits":1,"monthly_limit":1,"currency":null},
             "daily_x":{"utilization":null},"zz":[]})",
         {"unknown top-level field: zz", "daily_x.utilization: missing reading; window omitted",
          "extra_usage.currency: null coerced to USD", "limits[0].is_active: null coerced to false"}},
    };
    for (const auto& row : rows) {
        auto r = parse_usage_response(row.body);
        ASSERT_TRUE(r.ok()) << row.body << ": " << r.error().display();
        EXPECT_EQ(r.value().schemaDriftNotes, row.notes) << row.body;
    }
}

TEST(ClaudeUsageDrift, MissingReadingOmitsTheWindowAndSaysSo) {
    auto r = parse_ok(R"({"five_hour":{"resets_at":"2026-01-01T00:00:00Z"},"daily_foo":{"utilization":null},
        "seven_day":{"utilization":3},"mystery":[1],"extra_usage":{"used_credits":1,"monthly_limit":2,"currency":null}})");
    EXPECT_FALSE(r.fiveHour);
    EXPECT_TRUE(r.extraWindows.empty());
    ASSERT_TRUE(r.sevenDay);
    ASSERT_TRUE(r.extraUsage);
    EXPECT_EQ(r.extraUsage->currency, "USD");
    EXPECT_EQ(r.schemaDriftNotes, (DriftNotes{"unknown top-level field: mystery",
                                              "daily_foo.utilization: missing reading; window omitted",
                                              "five_hour.utilization: missing reading; window omitted",
                                              "extra_usage.currency: null coerced to USD"}));
}

TEST(ClaudeUsageDrift, ArrayTopLevelGivesNoNotes) {
    EXPECT_TRUE(usage_drift_notes(Json::parse(R"([{"foo":[1]}])")).empty());
}

}  // namespace
