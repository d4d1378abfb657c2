// What the providers answer, through a whole refresh and the key test, and
// what a person then reads: each row is the answer (status, headers, body)
// and the sentence, the reconnect prompt or its absence, whether the last
// readings stay, and the figures a data answer leaves.
#include "app/refresh/tests/refresh_test_support.h"

#include "app/refresh/FailureTexts.h"
#include "app/screens/providers/KeySheets.h"
#include "platform/base/system_log.h"
#include "shared/model/ExtraUsage.h"
#include "shared/model/ProviderFailure.h"
#include "shared/overview/OverviewExtraCredits.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/today/TodayInputBuilders.h"
#include "testing/english_locale.h"

namespace corvane {
namespace {

using testing::HttpHeaders;
using testing::RefreshTest;
using testing::ScriptedResponse;
using namespace std::chrono_literals;

const std::string kChallengePage = ScriptedResponse::botCheckPage();

ScriptedResponse botCheck() { return ScriptedResponse::botCheck(); }
ScriptedResponse webPage() { return ScriptedResponse::html(200, kChallengePage); }

// One provider of each family, with figures from an earlier refresh.
class ProviderAnswersTest : public RefreshTest {
protected:
    struct Account {
        const char* slug;
        const char* name;
        ProviderKind kind;
        const char* path;  // the request the answer is given to
        std::optional<std::string> Provider::*error;
    };
    static constexpr Account kClaude{"claude-subscription", "Claude", ProviderKind::subscription,
                                     "/api/organizations/org-1/usage", &Provider::claudeAiUsageError};
    static constexpr Account kChatGpt{"chatgpt-subscription", "ChatGPT", ProviderKind::subscription, "/backend-api/wham/usage",
                                      &Provider::chatgptUsageError};
    static constexpr Account kOpenAi{"openai-api", "OpenAI API", ProviderKind::api, "/v1/organization/costs",
                                     &Provider::apiSpendError};

    void SetUp() override {
        RefreshTest::SetUp();
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        KeychainVault::write("chatgpt_access_token", "at-1");
        KeychainVault::write("chatgpt_refresh_token", "rt-1");
        KeychainVault::write("openai_admin_key", "sk-admin-openai");
        for (const Account& a : {kClaude, kChatGpt, kOpenAi}) {
            Provider& p = addProvider(a.kind, a.slug, a.kind == ProviderKind::api
                                                          ? std::optional<std::string>("openai_admin_key")
                                                          : std::nullopt);
            p.displayName = a.name;
            if (a.kind == ProviderKind::api) {
                p.apiSpendMTD = 12.5;
            } else {
                UsageState earlier;
                earlier.current = 40;
                earlier.resetAt = dateNow() + 3h;
                p.windowStates["Current session (5h)"] = earlier;
            }
        }
        useProviders();
        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    }
    void answerWithData() {
        server.on("GET", kClaude.path, ScriptedResponse::json(200, R"({"five_hour":{"utilization":55}})"));
        server.on("GET", kChatGpt.path,
                  ScriptedResponse::json(200, R"({"rate_limit":{"primary_window":{"used_percent":55,)"
                                              R"("limit_window_seconds":18000}}})"));
        server.on("GET", kOpenAi.path, ScriptedResponse::json(200, R"({"data":[]})"));
    }
    const Provider& find(const char* slug) {
        for (const auto& p : store->providers())
            if (p.slug == slug) return p;
        throw std::runtime_error(std::string("no provider ") + slug);
    }
};

TEST_F(ProviderAnswersTest, ABotCheckIsNoExpiredSignInAndTheLastReadingsStay) {
    const testing::ScopedEnglishLocale english;
    struct Row {
        const char* name;
        Account account;
        ScriptedResponse response;
        const char* stored;
        const char* sentence;
        ProviderFailureKind kind;
    };
    const Row rows[] = {
        {"claude bot check", kClaude, botCheck(),
         "bot check \u2014 Claude.ai refused the automated request; Corvane will try again later.",
         "Claude.ai refused the automated request; Corvane will try again later.", ProviderFailureKind::botCheck},
        {"chatgpt bot check", kChatGpt, botCheck(),
         "bot check \u2014 ChatGPT refused the automated request; Corvane will try again later.",
         "ChatGPT refused the automated request; Corvane will try again later.", ProviderFailureKind::botCheck},
        {"openai bot check", kOpenAi, botCheck(),
         "bot check \u2014 OpenAI API refused the automated request; Corvane will try again later.",
         "OpenAI API refused the automated request; Corvane will try again later.", ProviderFailureKind::botCheck},
        {"claude web page", kClaude, webPage(),
         "Claude returned unexpected data \u2014 usage may be stale. An app update may be needed.",
         "Provider data format changed \u2014 update Corvane or retry later.", ProviderFailureKind::dataFormat},
        {"openai web page", kOpenAi, webPage(),
         "response parse error \u2014 OpenAI API returned an unsupported data shape",
         "Provider data format changed \u2014 update Corvane or retry later.", ProviderFailureKind::dataFormat},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        answerWithData();
        server.on("GET", row.account.path, row.response);
        server.clearRequests();
        pauses.lengths.clear();
        const Provider before = find(row.account.slug);
        refreshOnce();

        const Provider& after = find(row.account.slug);
        ASSERT_TRUE((after.*row.account.error).has_value());
        const std::string stored = *(after.*row.account.error);
        EXPECT_EQ(stored, row.stored);
        EXPECT_EQ(stored.find("Just a moment"), std::string::npos);
        const auto failure = ProviderFailure::of(stored);
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.text(), QString::fromUtf8(row.sentence));
        // Nothing to sign in again for, and nothing waits for a retry.
        EXPECT_FALSE(failure.asksToReconnect());
        EXPECT_FALSE(after.hasExpiredSignIn());
        EXPECT_EQ(SubscriptionConnectorIssuePolicy::issue(after.displayName, std::nullopt, stored).state,
                  SubscriptionConnectorIssueState::retrying);
        EXPECT_TRUE(pauses.lengths.empty());
        EXPECT_TRUE(server.requestsFor("/oauth/token").empty());
        EXPECT_EQ(server.requestsFor(row.account.path).size(), 1u);
        // The last readings stay, marked stale where the widget reads them.
        EXPECT_EQ(after.windowStates, before.windowStates);
        EXPECT_EQ(after.apiSpendMTD, before.apiSpendMTD);
        if (row.account.kind == ProviderKind::subscription) {
            const auto snapshot = SpendSnapshot::load();
            bool stale = false;
            for (const auto& p : snapshot.providers())
                if (p.slug() == row.account.slug) stale = p.isStale();
            EXPECT_TRUE(stale);
        }
        // The next refresh tries again, and its figures clear the failure.
        answerWithData();
        refreshOnce();
        EXPECT_FALSE(find(row.account.slug).*row.account.error) << *(find(row.account.slug).*row.account.error);
        if (row.account.kind == ProviderKind::subscription) {
            EXPECT_EQ(find(row.account.slug).windowStates.at("Current session (5h)").current, 55);
        }
    }
}

// The key sheet's test meets the same check: it says so, in the words the
// Providers row will use, and asks for no other key.
TEST_F(ProviderAnswersTest, TheKeyTestSaysTheBotCheckRefusedIt) {
    const testing::ScopedEnglishLocale english;
    for (const char* path : {"/v1/organization/costs", "/v1/organizations/cost_report", "/api/v1/credits",
                             "/api/v1/auth/key", "/api/v1/key"})
        server.on("GET", path, botCheck());
    for (const char* slug : {"openai-api", "anthropic-api", "openrouter-api"}) {
        SCOPED_TRACE(slug);
        std::optional<ConnectionTestResult> result;
        refresh::startDetached<ConnectionTestResult>(refresher->testAPIKeyConnection(slug, "key-1"),
                                                     [&](ConnectionTestResult r) { result = r; });
        spinUntil([&] { return result.has_value(); });
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->errorKind, std::optional<std::string>("bot_check"));
        const auto failure = ProviderFailure::of(refresh::errorMessage(*result->errorKind, "OpenAI", result->message));
        EXPECT_EQ(failure.text(), QStringLiteral("OpenAI refused the automated request; Corvane will try again later."));
        EXPECT_FALSE(failure.asksToReconnect());
    }
}

enum class Source { claude, chatgpt, anthropic, openrouter };

constexpr const char* kJson = "application/json";
constexpr double kEarlierSpend = 4.2;  // what the account showed before this refresh

const char* pathOf(Source source) {
    switch (source) {
        case Source::claude: return "/api/organizations/org-1/usage";
        case Source::chatgpt: return "/backend-api/wham/usage";
        case Source::anthropic: return "/v1/organizations/cost_report";
        case Source::openrouter: return "/api/v1/credits";
    }
    return "";
}

// What a person reads of a provider after one refresh. Unset members are not
// looked at.
struct Seen {
    std::optional<ProviderFailureKind> failure;  // none: no failure at all
    QString failureText;                         // the sentence every surface shows (English)
    std::vector<std::string> windows;            // labels of the windows shown
    std::optional<QString> credits;              // the Overview's credit line
    std::optional<double> extraSpent, extraCap;  // extra usage in major units
    std::optional<double> apiSpend;              // the month's API spend
    bool driftReported = false;                  // a schema-drift line in the log
};

struct Answer {
    const char* name;
    Source source;
    int status;
    HttpHeaders headers;
    std::string body;
    Seen seen;
};

const char* kAdminKeyText =
    "This is not an Anthropic Admin API key \u2014 cost reports need one (sk-ant-admin\u2026); an organisation "
    "admin creates it at console.anthropic.com/settings/admin-keys.";
const char* kManagementKeyText =
    "OpenRouter's credits need a management key, not an ordinary API key \u2014 create one at "
    "openrouter.ai/settings/management-keys.";

std::vector<Answer> answers() {
    const HttpHeaders json{{"Content-Type", kJson}};
    return {
        // ChatGPT's balance counts credits ("38 credits" in the provider's own client).
        {"chatgpt credits balance", Source::chatgpt, 200, json,
         R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":12,"limit_window_seconds":18000},)"
         R"("secondary_window":{"used_percent":30,"limit_window_seconds":604800}},)"
         R"("credits":{"has_credits":true,"unlimited":false,"balance":"5.39"}})",
         {.windows = {"Current session (5h)", "Weekly · All models"}, .credits = QStringLiteral("5.39 credits")}},
        {"chatgpt whole credits", Source::chatgpt, 200, json,
         R"({"plan_type":"plus","credits":{"has_credits":true,"balance":"38"}})",
         {.credits = QStringLiteral("38 credits")}},
        // The free plan's only window is weekly and arrives in the primary slot.
        {"chatgpt free plan weekly window", Source::chatgpt, 200, json,
         R"({"plan_type":"free","rate_limit":{"primary_window":{"used_percent":40,"limit_window_seconds":604800,)"
         R"("reset_after_seconds":3600,"reset_at":4102444800},"secondary_window":null},)"
         R"("rate_limit_reached_type":{"type":"rate_limit_reached"}})",
         {.windows = {"Weekly"}}},
        // Extra usage in minor units of its currency, by its decimal places.
        {"claude extra usage in yen", Source::claude, 200, json,
         R"({"five_hour":{"utilization":10},"extra_usage":{"is_enabled":true,"used_credits":1234,)"
         R"("monthly_limit":5000,"currency":"JPY","decimal_places":0}})",
         {.windows = {"Current session (5h)"}, .extraSpent = 1234, .extraCap = 5000}},
        {"claude extra usage in cents", Source::claude, 200, json,
         R"({"five_hour":{"utilization":10},"extra_usage":{"is_enabled":true,"used_credits":1234,)"
         R"("monthly_limit":5000,"currency":"USD"}})",
         {.windows = {"Current session (5h)"}, .extraSpent = 12.34, .extraCap = 50}},
        {"claude extra usage in thousandths", Source::claude, 200, json,
         R"({"five_hour":{"utilization":10},"extra_usage":{"is_enabled":true,"used_credits":1234,)"
         R"("monthly_limit":5000,"currency":"KWD","decimal_places":3}})",
         {.windows = {"Current session (5h)"}, .extraSpent = 1.234, .extraCap = 5}},
        // Anthropic's documented cost lines: cents as decimal strings, nothing unusual.
        {"anthropic documented cost lines", Source::anthropic, 200, json,
         R"({"data":[{"starting_at":"2026-03-01T00:00:00Z","ending_at":"2026-03-02T00:00:00Z","results":[)"
         R"({"currency":"USD","amount":"123.45","workspace_id":"wrkspc_1","description":"Claude Sonnet",)"
         R"("cost_type":"tokens","model":"claude-sonnet","service_tier":"standard","token_type":"uncached_input_tokens"},)"
         R"({"currency":"USD","amount":"0.5","workspace_id":null,"description":null}]}],"has_more":false,"next_page":null})",
         {.apiSpend = 1.2395}},
        // An ordinary API key at the cost report: 401, or 403 for a key without the scope.
        {"anthropic ordinary key 401", Source::anthropic, 401, json,
         R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})",
         {.failure = ProviderFailureKind::adminKeyNeeded, .failureText = kAdminKeyText, .apiSpend = kEarlierSpend}},
        {"anthropic key without the scope 403", Source::anthropic, 403, json,
         R"({"type":"error","error":{"type":"permission_error","message":"forbidden"}})",
         {.failure = ProviderFailureKind::adminKeyNeeded, .failureText = kAdminKeyText, .apiSpend = kEarlierSpend}},
        // OpenRouter's credits refused to a key that is not a management key.
        {"openrouter ordinary key 403", Source::openrouter, 403, json,
         R"({"error":{"code":403,"message":"Only management keys can perform this operation"}})",
         {.failure = ProviderFailureKind::managementKeyNeeded, .failureText = kManagementKeyText}},
        // A success status carrying an error object: the provider's words, no spend of zero.
        {"openrouter error object with 200", Source::openrouter, 200, json,
         R"({"error":{"code":402,"message":"Insufficient credits.\nAdd more at openrouter.ai"}})",
         {.failure = ProviderFailureKind::providerMessage,
          .failureText = QStringLiteral("The provider answered with an error: \u201CInsufficient credits. Add more at "
                                        "openrouter.ai (code 402)\u201D \u2014 Corvane tries again at the next "
                                        "refresh.")}},
    };
}

class ProviderFiguresTest : public RefreshTest {
protected:
    // One provider of the source's kind with its credentials, alone in the
    // store, holding the earlier readings a refresh may keep.
    void connect(Source source) {
        providers.clear();
        server.clearRoutes();
        server.clearRequests();
        switch (source) {
            case Source::claude:
                KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
                KeychainVault::write("claude_ai_org_id", "org-1");
                server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
                addProvider(ProviderKind::subscription, "claude-subscription");
                break;
            case Source::chatgpt:
                KeychainVault::write("chatgpt_access_token", "at-1");
                addProvider(ProviderKind::subscription, "chatgpt-subscription");
                break;
            case Source::anthropic:
                KeychainVault::write("anthropic_key", "sk-ant-api03-x");
                addProvider(ProviderKind::api, "anthropic-api", "anthropic_key");
                providers.back().apiSpendMTD = kEarlierSpend;
                break;
            case Source::openrouter:
                KeychainVault::write("openrouter_key", "sk-or-v1-x");
                addProvider(ProviderKind::api, "openrouter-api", "openrouter_key");
                break;
        }
        providers.back().displayName = providers.back().slug;
        useProviders();
    }

    static bool driftLogged(const platform::ScopedLogCapture& capture) {
        for (const auto& e : capture.entries())
            if (e.message.rfind("schema_drift", 0) == 0) return true;
        return false;
    }
};

TEST_F(ProviderFiguresTest, WhatTheProvidersSendReadsAsTheyMeanIt) {
    const testing::ScopedEnglishLocale english;
    for (const auto& a : answers()) {
        SCOPED_TRACE(a.name);
        connect(a.source);
        ScriptedResponse response{.status = a.status, .headers = a.headers, .body = a.body};
        server.on("GET", pathOf(a.source), response);
        refresh::resetSchemaDriftSession();
        CorvaneStorageContext::current().standardDefaults().remove(refresh::schemaDriftDefaultsKey);
        platform::ScopedLogCapture capture;
        refreshOnce();
        ASSERT_EQ(server.requestsFor(pathOf(a.source)).size(), 1u);
        const Provider& p = store->providers().at(0);
        const auto& seen = a.seen;

        const auto failure = ProviderFailure::of(p);
        if (seen.failure) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->kind, *seen.failure) << failure->stored;
            EXPECT_EQ(failure->text(), seen.failureText);
        } else {
            EXPECT_FALSE(failure && failure->isFailure()) << (failure ? failure->stored : "");
        }
        if (!seen.windows.empty()) {
            std::vector<std::string> labels;
            for (const auto& [label, state] : p.windowStates) labels.push_back(label);
            std::sort(labels.begin(), labels.end());
            auto expected = seen.windows;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(labels, expected);
        }
        if (seen.credits) {
            const auto row = OverviewExtraCreditsRow::make(p, false);
            EXPECT_EQ(row.creditBalanceText, seen.credits);
            // Credits are no money: no dollar sign, no money entry, no spend.
            EXPECT_FALSE(row.sourceNote.value_or("").contains(QLatin1Char('$'))) << row.sourceNote->toStdString();
            for (const auto& m : TodayInputProvider::localMoney(p, "codex"))
                EXPECT_NE(m.semantic, CorvaneMoneySemantic::creditBalance);
            Provider withoutCredits = p;
            withoutCredits.quotaWallet->creditsBalance.reset();
            EXPECT_EQ(OverviewSpend::of({p}, "USD").total(), OverviewSpend::of({withoutCredits}, "USD").total());
        }
        if (seen.extraSpent) {
            ASSERT_TRUE(p.extraUsage);
            EXPECT_DOUBLE_EQ(p.extraUsage->spentMonthToDateUSD, *seen.extraSpent);
            ASSERT_TRUE(p.extraUsage->monthCapUSD);
            EXPECT_DOUBLE_EQ(*p.extraUsage->monthCapUSD, *seen.extraCap);
        }
        if (seen.apiSpend) {
            ASSERT_TRUE(p.apiSpendMTD);
            EXPECT_DOUBLE_EQ(*p.apiSpendMTD, *seen.apiSpend);
        }
        if (a.source == Source::openrouter) {
            // Whatever it answered, no spend of $0.00 stands for it.
            EXPECT_FALSE(p.apiSpendMTD);
            EXPECT_EQ(p.apiSpendError.value_or("").find("$0.00"), std::string::npos);
        }
        EXPECT_EQ(driftLogged(capture), seen.driftReported);
    }
}

// The key sheet's test asks what the refresh asks and words a refusal the
// way the refresh does.
TEST_F(ProviderFiguresTest, KeyTestsCheckWhatTheRefreshNeeds) {
    const testing::ScopedEnglishLocale english;
    const KeySheetServices sheet = standardKeySheetServices(ConnectSheetServices{});
    auto tried = [&](const char* slug, const char* name) {
        server.clearRequests();
        auto result = sheet.testKey(slug, "sk-key");
        const std::string shown =
            result.ok ? result.message
                      : sheet.failureText(result.errorKind.value_or("provider"), name, result.message);
        return std::pair{result.ok, QString::fromStdString(shown)};
    };
    struct Case {
        const char* name;
        const char* slug;
        std::vector<std::pair<const char*, ScriptedResponse>> routes;
        bool ok;
        QString shown;
        std::vector<const char*> asked;
    };
    const auto json = [](int status, const char* body) { return ScriptedResponse::json(status, body); };
    const char* keyStatus = R"({"data":{"label":"sk-or-v1-x...","usage":1.25,"limit":null,"limit_remaining":null}})";
    const std::vector<Case> cases = {
        {"anthropic ordinary key", "anthropic-api", {{"/v1/organizations/cost_report", json(401, "{}")}}, false,
         kAdminKeyText, {"/v1/organizations/cost_report"}},
        {"anthropic key without the scope", "anthropic-api", {{"/v1/organizations/cost_report", json(403, "{}")}}, false,
         kAdminKeyText, {"/v1/organizations/cost_report"}},
        {"openrouter ordinary key", "openrouter-api",
         {{"/api/v1/credits", json(403, R"({"error":{"code":403,"message":"Only management keys can perform this operation"}})")},
          {"/api/v1/key", json(200, keyStatus)}},
         false, kManagementKeyText, {"/api/v1/credits"}},
        {"openrouter management key", "openrouter-api",
         {{"/api/v1/credits", json(200, R"({"data":{"total_credits":25,"total_usage":7.5}})")},
          {"/api/v1/key", json(200, keyStatus)}},
         true,
         QStringLiteral("OpenRouter key verified; key usage=1.25, limit=unlimited, remaining=unlimited"),
         {"/api/v1/credits", "/api/v1/key"}},
        {"openrouter management key, status unavailable", "openrouter-api",
         {{"/api/v1/credits", json(200, R"({"data":{"total_usage":7.5}})")}, {"/api/v1/key", json(500, "{}")}}, true,
         QStringLiteral("OpenRouter key verified"), {"/api/v1/credits", "/api/v1/key"}},
        {"openrouter error object", "openrouter-api",
         {{"/api/v1/credits", json(200, R"({"error":{"code":401,"message":"User not found."}})")}}, false,
         QStringLiteral("The provider answered with an error: \u201CUser not found. (code 401)\u201D \u2014 Corvane "
                        "tries again at the next refresh."),
         {"/api/v1/credits"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        for (const auto& [path, response] : c.routes) server.on("GET", path, response);
        const auto [ok, shown] = tried(c.slug, c.slug);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(shown, c.shown);
        std::vector<std::string> asked;
        for (const auto& r : server.requests()) asked.push_back(r.path);
        EXPECT_EQ(asked, std::vector<std::string>(c.asked.begin(), c.asked.end()));
        for (const auto& r : server.requests())
            EXPECT_TRUE(r.header("Authorization") == "Bearer sk-key" || r.header("x-api-key") == "sk-key") << r.path;
    }
}

// What a subscription keeps of its earlier readings when an answer fails or
// carries no usage: a failed read drops the windows whose reset has come (at
// `now` or before) and keeps the rest; Claude's answer without a usage
// window keeps every window and its extra usage and says the session is
// likely expired; extra usage without its amount keeps the earlier amount
// with a note.
TEST_F(ProviderFiguresTest, FailedAndThinAnswersKeepWhatTheyShould) {
    const testing::ScopedEnglishLocale english;
    const Date now = dateFromSecondsSince1970(1'900'000'000);
    const auto window = [](std::optional<Date> resetAt) {
        UsageState state;
        state.current = 40;
        state.directPercent = 0.4;
        state.resetAt = resetAt;
        return state;
    };
    const std::map<std::string, UsageState> earlier{{"past", window(now - 1s)},
                                                    {"due", window(now)},
                                                    {"ahead", window(now + 1h)},
                                                    {"rolling", window(std::nullopt)}};
    const ExtraUsageState earlierExtra(true, 50.0, 12, now - 1h, "claude.ai extra usage. Resets monthly.");
    const struct {
        const char* name;
        Source source;
        int status;
        std::string body;
        std::vector<std::string> windows;
        std::optional<std::string> error;  // none: the error field is not looked at
        const char* audit;
        std::optional<ExtraUsageState> extra;
    } cases[] = {
        {"claude unavailable", Source::claude, 503, "{}", {"ahead", "rolling"}, std::nullopt, "error", earlierExtra},
        {"chatgpt unavailable", Source::chatgpt, 503, "{}", {"ahead", "rolling"}, std::nullopt, "error", earlierExtra},
        {"claude without usage", Source::claude, 200, R"({"seven_day_sonnet":{"utilization":10}})",
         {"ahead", "due", "past", "rolling"},
         "Claude returned no usage data \u2014 the session is likely expired. Reconnect Claude.ai.", "empty payload",
         earlierExtra},
        {"claude extra usage without its amount", Source::claude, 200,
         R"({"five_hour":{"utilization":10},"extra_usage":{"is_enabled":false}})", {"Current session (5h)"},
         std::nullopt, "ok",
         ExtraUsageState(false, 50.0, 12, now - 1h, "Extra usage reading unavailable. Showing the previous reading.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connect(c.source);
        providers.back().windowStates = earlier;
        providers.back().extraUsage = earlierExtra;
        useProviders();
        server.on("GET", pathOf(c.source), ScriptedResponse::json(c.status, c.body));
        auto deps = dependencies();
        deps.clock = [now] { return now; };
        refresher = std::make_unique<UsageRefresher>(std::move(deps));
        audit.entries.clear();
        refreshOnce();
        const Provider& p = store->providers().at(0);
        std::vector<std::string> labels;
        for (const auto& [label, state] : p.windowStates) labels.push_back(label);
        EXPECT_EQ(labels, c.windows);
        const auto& error = c.source == Source::claude ? p.claudeAiUsageError : p.chatgptUsageError;
        if (c.error) { EXPECT_EQ(error, c.error); }
        ASSERT_EQ(audit.entries.size(), 1u);
        EXPECT_TRUE(audit.entries[0].ends_with(std::string(" Fetch usage ") + c.audit)) << audit.entries[0];
        EXPECT_EQ(p.extraUsage, c.extra);
    }
}

}  // namespace
}  // namespace corvane
