// One refresh end to end: fake providers on loopback, the real core, the
// store's state file, the spend snapshot and the committed notification.
#include "app/refresh/tests/refresh_test_support.h"

#include <fstream>
#include <tuple>

#include "app/refresh/ProviderFamily.h"
#include "app/services/StandardServices.h"
#include "platform/base/system_log.h"
#include "shared/model/CurrencyFX.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "testing/english_locale.h"

namespace corvane {
namespace {

using testing::RefreshTest;
using testing::ScriptedResponse;
using namespace std::chrono_literals;

constexpr const char* kClaudeUsage = "/api/organizations/org-1/usage";
constexpr const char* kChatUsage = "/backend-api/wham/usage";
constexpr const char* kClaudeBody =
    R"({"five_hour":{"utilization":10.5,"resets_at":"2099-01-01T00:00:00Z"},"seven_day":{"utilization":20}})";
constexpr const char* kChatBody =
    R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":12,"limit_window_seconds":18000}}})";

class PipelineTest : public RefreshTest {
protected:
    void routeEverything() {
        server.on("GET", kClaudeUsage, ScriptedResponse::json(200, kClaudeBody));
        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
        server.on("GET", kChatUsage, ScriptedResponse::json(200, kChatBody));
        server.on("GET", "/v1/organization/costs",
                  ScriptedResponse::json(200, R"({"object":"page","data":[{"start_time":1735689600,)"
                                              R"("end_time":1735776000,"results":[{"amount":{"value":1.25,)"
                                              R"("currency":"usd"}}]}],"has_more":false})"));
        server.on("GET", "/v1/organizations/cost_report",
                  ScriptedResponse::json(200, R"({"data":[{"starting_at":"2025-01-01T00:00:00Z","results":[)"
                                              R"({"amount":{"value":"350","currency":"USD"}}]}],"has_more":false})"));
        server.on("GET", "/api/v1/credits",
                  ScriptedResponse::json(200, R"({"data":{"total_credits":25,"total_usage":7.5}})"));
    }
    void storeCredentials() {
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        KeychainVault::write("chatgpt_access_token", "at-1");
        KeychainVault::write("chatgpt_refresh_token", "rt-1");
        KeychainVault::write("chatgpt_account_id", "acct-1");
        KeychainVault::write("openai_admin_key", "sk-admin-openai");
        KeychainVault::write("anthropic_admin_key", "sk-ant-admin01-key");
        KeychainVault::write("openrouter_key", "sk-or-1");
    }
    void addAll() {
        addProvider(ProviderKind::subscription, "claude-subscription");
        addProvider(ProviderKind::subscription, "chatgpt-subscription");
        addProvider(ProviderKind::api, "openai-api", "openai_admin_key");
        addProvider(ProviderKind::api, "anthropic-api", "anthropic_admin_key");
        addProvider(ProviderKind::api, "openrouter-api", "openrouter_key");
        addProvider(ProviderKind::api, "deepseek-api", "deepseek_key");
        addProvider(ProviderKind::subscription, "gemini-subscription", std::nullopt, false);
        useProviders();
    }
    const Provider& find(const std::string& slug) {
        for (const auto& p : store->providers())
            if (p.slug == slug) return p;
        throw std::runtime_error("no provider " + slug);
    }
};

TEST_F(PipelineTest, OneRefreshFillsEveryProviderAndWritesEachFileOnce) {
    const testing::ScopedEnglishLocale english;
    routeEverything();
    storeCredentials();
    addAll();
    const auto disabledBefore = find("gemini-subscription");

    const Date now = refreshOnce();

    const auto& claude = find("claude-subscription");
    EXPECT_FALSE(claude.claudeAiUsageError) << *claude.claudeAiUsageError;
    ASSERT_TRUE(claude.windowStates.count("Current session (5h)"));
    EXPECT_EQ(claude.windowStates.at("Current session (5h)").current, 10);
    EXPECT_EQ(claude.windowStates.at("Current session (5h)").lastReadAt, now);
    EXPECT_EQ(claude.windowStates.at("Weekly · All models").windowKey, "seven_day");

    const auto& chat = find("chatgpt-subscription");
    EXPECT_FALSE(chat.chatgptUsageError) << *chat.chatgptUsageError;
    ASSERT_TRUE(chat.windowStates.count("Current session (5h)"));
    EXPECT_EQ(chat.windowStates.at("Current session (5h)").current, 12);
    ASSERT_TRUE(chat.quotaWallet);
    EXPECT_EQ(chat.quotaWallet->source, "chatgpt.com");

    const auto& openai = find("openai-api");
    EXPECT_FALSE(openai.apiSpendError) << *openai.apiSpendError;
    EXPECT_TRUE(openai.apiSpendMTD);
    EXPECT_EQ(openai.apiSpendFetchedAt, now);
    const auto& anthropic = find("anthropic-api");
    EXPECT_FALSE(anthropic.apiSpendError) << *anthropic.apiSpendError;
    EXPECT_TRUE(anthropic.apiSpendMTD);
    const auto& openrouter = find("openrouter-api");
    EXPECT_FALSE(openrouter.apiSpendMTD);
    EXPECT_EQ(openrouter.apiSpendError,
              "OpenRouter account-lifetime usage: $7.50. Monthly spend is not exposed by this endpoint.");
    EXPECT_EQ(find("gemini-subscription"), disabledBefore);

    // Credentials reached the servers; nothing was asked of the unknown connector.
    ASSERT_EQ(server.requestsFor(kChatUsage).size(), 1u);
    EXPECT_EQ(server.requestsFor(kChatUsage)[0].header("Authorization"), "Bearer at-1");
    EXPECT_EQ(server.requestsFor(kClaudeUsage).size(), 1u);

    EXPECT_EQ(store->lastRefreshedAt(), now);
    EXPECT_EQ(stateWrites.load(), 1);
    EXPECT_EQ(committedPosts.load(), 1);
    EXPECT_EQ(snapshots.writes.load(), 1);
    EXPECT_EQ(snapshots.reloads, 1);

    auto saved = ProviderStorePersistence::load(stateFile);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->usageTruthV2.has_value());
    EXPECT_EQ(saved->menuBarPreviousPercents.count("claude-subscription|Current session (5h)"), 1u);

    auto url = SpendSnapshot::snapshotURL();
    ASSERT_TRUE(url);
    const auto snapshot = SpendSnapshot::load(*url);
    ASSERT_TRUE(snapshot.hasData());
    EXPECT_EQ(snapshot.providers().size(), providers.size());
}

// Providers that answer an error often quote the credential they were sent;
// whatever a refresh logs, succeeding or failing, holds no stored secret.
TEST_F(PipelineTest, NoStoredSecretReachesTheLog) {
    const std::vector<std::pair<std::string, std::string>> vault{
        {"claude_ai_session_cookie", "sk-ant-sid01-Qm9vdHN0cmFwQ29va2llVmFsdWUxMjM0NTY3ODkwYWJjZGVm"},
        {"claude_ai_org_id", "org-1"},
        {"chatgpt_access_token", "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1c2VyLTEyMyJ9.c2lnbmF0dXJlLXBhcnQtMTIzNDU2Nzg5MA"},
        {"chatgpt_refresh_token", "rt_Zm9vYmFyYmF6cXV4MTIzNDU2Nzg5MGFiY2RlZmdoaWprbG1ub3A"},
        {"chatgpt_account_id", "acct-1"},
        {"openai_admin_key", "sk-admin-T3BlbkFJa2V5VmFsdWUxMjM0NTY3ODkwYWJjZGVmZ2hpams"},
        {"anthropic_admin_key", "sk-ant-admin01-QW50aHJvcGljQWRtaW5LZXkxMjM0NTY3ODkwYWJjZA"},
        {"openrouter_key", "sk-or-v1-0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
    };
    for (const auto& [key, value] : vault) KeychainVault::write(key, value);
    addAll();
    platform::ScopedLogCapture capture;

    routeEverything();
    refreshOnce();
    // Then every provider refuses, quoting what it was sent.
    std::string echoed;
    for (const auto& [key, value] : vault) echoed += "\"" + value + "\" ";
    for (const char* path : {kClaudeUsage, "/api/organizations", kChatUsage, "/v1/organization/costs",
                             "/v1/organizations/cost_report", "/api/v1/credits", "/oauth/token"}) {
        server.on("GET", path, ScriptedResponse::json(401, R"({"error":{"message":"invalid credential )" + echoed + "\"}}"));
        server.on("POST", path, ScriptedResponse::json(400, R"({"error":"invalid_grant )" + echoed + "\"}"));
    }
    refreshOnce();

    const auto entries = capture.entries();
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries) {
        const std::string line = entry.subsystem + " " + entry.category + " " + entry.message;
        for (const auto& [key, value] : vault) {
            if (value.size() < 16) continue;  // ids, not secrets
            EXPECT_EQ(line.find(value), std::string::npos) << key << " in: " << line;
        }
    }
}

// A refresh asks each connected provider once: Claude with its stored
// organisation, whose organisation list (the plan tier) only the first
// refresh of the session and then one a day later read. The log says one
// line per connected provider at its normal level; the ChatGPT account that
// was never connected is not asked and not named there, and the shared
// folder is told once.
TEST_F(PipelineTest, EachRefreshAsksEachProviderOnceAndSaysOneLineForIt) {
    routeEverything();
    server.on("GET", "/api/organizations",
              ScriptedResponse::json(200, R"([{"uuid":"org-1","rate_limit_tier":"default_claude_max_5x"}])"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    KeychainVault::write("openai_admin_key", "sk-admin-openai");
    KeychainVault::write("openrouter_key", "sk-or-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    addProvider(ProviderKind::api, "openai-api", "openai_admin_key");
    addProvider(ProviderKind::api, "openrouter-api", "openrouter_key");
    useProviders();
    // An embedded browser without a session (the fixture's stand-in would say it is missing).
    struct NoBrowserSession final : WebCookieSource {
        std::vector<WebViewCookie> allCookies() override { return {}; }
    } noBrowserSession;
    browserCookies = &noBrowserSession;
    Date now = dateNow();
    auto deps = dependencies();
    deps.clock = [&now] { return now; };
    refresher = std::make_unique<UsageRefresher>(std::move(deps));

    struct Step {
        std::chrono::hours later;
        std::size_t organisationLists;
    };
    const Step steps[] = {{0h, 1}, {1h, 0}, {2h, 0}, {26h, 1}, {27h, 0}};
    const Date start = now;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.later.count());
        now = start + step.later;
        server.clearRequests();
        const platform::ScopedLogCapture capture;
        refreshOnce();

        std::map<std::string, std::size_t> asked;
        for (const auto& request : server.requests()) ++asked[request.path];
        std::map<std::string, std::size_t> once{{kClaudeUsage, 1}, {"/v1/organization/costs", 1}, {"/api/v1/credits", 1}};
        if (step.organisationLists > 0) once["/api/organizations"] = step.organisationLists;
        EXPECT_EQ(asked, once);
        std::vector<std::string> said;
        for (const auto& entry : capture.entries()) {
            if (entry.level == platform::LogLevel::Debug) continue;
            said.push_back(entry.category + ": " + entry.message.substr(0, entry.message.find(':')));
            EXPECT_EQ(entry.message.find("chatgpt"), std::string::npos) << entry.message;
        }
        EXPECT_EQ(said, (std::vector<std::string>{"refresh: claude refresh OK", "refresh: openai refresh OK",
                                                  "refresh: openrouter refresh OK", "snapshot: snapshot written",
                                                  "mac-refresh: reloaded widget timelines after provider refresh"}));
        std::size_t toldFolder = 0;
        for (const auto& entry : capture.entries())
            toldFolder += entry.message.find("app group container resolved") != std::string::npos;
        EXPECT_LE(toldFolder, step.later == 0h ? 1u : 0u) << "the shared folder is told once";
        // The tier the list gave stays between its readings.
        EXPECT_EQ(find("claude-subscription").planTier, SubscriptionPlanTier::claudeMax5x);
    }
}

// Every fetch leaves one entry in the connection audit log under its
// provider's host and the purpose "Fetch usage"; a provider without a usage
// connector leaves none.
TEST_F(PipelineTest, EachFetchLeavesItsAuditOutcome) {
    using Items = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        ProviderKind kind;
        const char* slug;
        std::optional<std::string> vaultKey;
        Items items;
        std::vector<std::string> expected;
        bool refused = false;
        bool keychainFails = false;
    };
    const auto api = ProviderKind::api;
    const auto subscription = ProviderKind::subscription;
    const Items claudeSession = {{"claude_ai_session_cookie", "sk-ant-sid-1"}, {"claude_ai_org_id", "org-1"}};
    const Case cases[] = {
        {"a key", api, "openai-api", "openai_admin_key", {{"openai_admin_key", "sk-admin"}},
         {"api.openai.com Fetch usage ok"}},
        {"the fallback key", api, "openai-api", "openai_admin_key", {{"openai_api_key", "sk-proj"}},
         {"api.openai.com Fetch usage ok"}},
        {"no key item", api, "anthropic-api", "anthropic_admin_key", {}, {"api.anthropic.com Fetch usage skipped - no key"}},
        {"no key id", api, "openrouter-api", std::nullopt, {}, {"openrouter.ai Fetch usage skipped - no key"}},
        {"a refused key", api, "openrouter-api", "openrouter_key", {{"openrouter_key", "sk-or-1"}},
         {"openrouter.ai Fetch usage error"}, true},
        {"a keychain failure", api, "openai-api", "openai_admin_key", {}, {"api.openai.com Fetch usage error"}, false,
         true},
        {"no usage connector", api, "deepseek-api", "deepseek_key", {{"deepseek_key", "sk-1"}}, {}},
        {"no Claude session", subscription, "claude-subscription", std::nullopt, {},
         {"claude.ai Fetch usage skipped - no session"}},
        {"a Claude session", subscription, "claude-subscription", std::nullopt, claudeSession, {"claude.ai Fetch usage ok"}},
        {"no ChatGPT token", subscription, "chatgpt-subscription", std::nullopt, {},
         {"chatgpt.com Fetch usage skipped - no token"}},
        {"a failing ChatGPT service", subscription, "chatgpt-subscription", std::nullopt,
         {{"chatgpt_access_token", "at-1"}}, {"chatgpt.com Fetch usage error"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeychainVault::resetInMemoryStores();
        providers.clear();
        audit.entries.clear();
        routeEverything();
        if (c.refused) {
            server.on("GET", "/api/v1/credits", ScriptedResponse::json(401, R"({"error":{"message":"bad key"}})"));
            server.on("GET", kChatUsage, ScriptedResponse::json(500, "{}"));
        }
        for (const auto& [key, value] : c.items) KeychainVault::write(key, value);
        secrets.failReads = c.keychainFails;
        addProvider(c.kind, c.slug, c.vaultKey);
        useProviders();
        refreshOnce();
        QCoreApplication::processEvents();
        EXPECT_EQ(audit.entries, c.expected);
        if (c.keychainFails) { EXPECT_EQ(find(c.slug).apiSpendError, "Keyring: locked (Keyring status -25308)"); }
    }
    secrets.failReads = false;
}

// After the notifications are evaluated over the merged store, the stale-data
// check gets the newest reading's time, the refresh's time and a span of the
// refresh interval, never less than a minute.
TEST_F(PipelineTest, TheStaleDataCheckFollowsTheEvaluationWithTheIntervalsSpan) {
    routeEverything();
    storeCredentials();
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    struct Case {
        double intervalMinutes;
        double staleAfterSeconds;
    };
    bool first = true;
    for (const Case& c : {Case{5, 300}, Case{0.5, 60}, Case{1, 60}, Case{0.1, 60}, Case{30, 1800}}) {
        SCOPED_TRACE(c.intervalMinutes);
        notifications = {};
        store->setRefreshIntervalMin(c.intervalMinutes);
        const Date now = refreshOnce();
        EXPECT_EQ(notifications.calls, (std::vector<std::string>{"evaluate", "stale"}));
        ASSERT_EQ(notifications.staleChecks.size(), 1u);
        const auto& stale = notifications.staleChecks[0];
        EXPECT_EQ(stale.staleAfter, c.staleAfterSeconds);
        EXPECT_EQ(stale.now, now);
        EXPECT_FALSE(stale.suppressed);
        EXPECT_EQ(stale.lastSuccessAt, now) << "the reading this refresh made";

        ASSERT_EQ(notifications.evaluations.size(), 1u);
        const auto& [seen, previous] = notifications.evaluations[0];
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_TRUE(seen[0].windowStates.count("Current session (5h)")) << "evaluated after the merge";
        EXPECT_EQ(seen[0].windowStates.at("Current session (5h)").lastReadAt, now);
        // The percents the previous refresh recorded, not this one's.
        EXPECT_EQ(previous.count("claude-subscription|Current session (5h)"), first ? 0u : 1u);
        first = false;
    }
}

TEST_F(PipelineTest, TwoTriggersShareOneRefresh) {
    routeEverything();
    auto slow = ScriptedResponse::json(200, kClaudeBody);
    slow.delay = 400ms;
    server.on("GET", kClaudeUsage, slow);
    storeCredentials();
    addAll();

    std::optional<Date> first, second;
    refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { first = d; });
    refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { second = d; });
    EXPECT_TRUE(UsageRefreshSingleFlight::shared().isBusy());
    spinUntil([&] { return first && second; });
    store->persistenceCoordinator().drain();

    EXPECT_EQ(first, second);
    EXPECT_FALSE(UsageRefreshSingleFlight::shared().isBusy());
    for (const char* path : {kClaudeUsage, kChatUsage, "/v1/organization/costs", "/v1/organizations/cost_report",
                             "/api/v1/credits"})
        EXPECT_EQ(server.requestsFor(path).size(), 1u) << path;
    EXPECT_EQ(stateWrites.load(), 1);
    EXPECT_EQ(snapshots.writes.load(), 1);
}

TEST_F(PipelineTest, AClosedGateLetsTheRefreshInFlightFinishAndStartsNoOther) {
    routeEverything();
    storeCredentials();
    addAll();
    UsageRefreshSingleFlight gate;  // the process's own gate stays open for the other tests
    std::optional<Date> finished;
    bool idle = false;
    gate.run([&] { return refresher->refreshAll(); }, [&](Date d) { finished = d; });
    ASSERT_TRUE(gate.isBusy());
    gate.closeThen([&] {
        EXPECT_TRUE(finished.has_value()) << "idle before the refresh in flight ended";
        idle = true;
    });
    EXPECT_TRUE(gate.isClosed());
    spinUntil([&] { return idle; });
    store->persistenceCoordinator().drain();
    EXPECT_EQ(stateWrites.load(), 1);

    const auto requests = server.requestCount();
    bool laterDone = false;
    int laterStarts = 0;
    gate.run(
        [&] {
            ++laterStarts;
            return refresher->refreshAll();
        },
        [&](Date) { laterDone = true; });
    EXPECT_FALSE(gate.isBusy());
    bool idleAgain = false;
    gate.closeThen([&] { idleAgain = true; });  // nothing in flight: answered from the event loop
    EXPECT_FALSE(idleAgain);
    spinUntil([&] { return idleAgain; });
    EXPECT_EQ(laterStarts, 0);
    EXPECT_FALSE(laterDone);
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(stateWrites.load(), 1);
}

TEST_F(PipelineTest, NoProviderEnabledStillRunsTheWholeFinish) {
    addProvider(ProviderKind::subscription, "claude-subscription", std::nullopt, false);
    useProviders();
    const Date now = refreshOnce();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(snapshots.writes.load(), 1);
    EXPECT_EQ(stateWrites.load(), 1);
    EXPECT_EQ(store->lastRefreshedAt(), now);
}

TEST_F(PipelineTest, FailedSnapshotWriteSkipsOnlyTheWidgetReload) {
    auto url = SpendSnapshot::snapshotURL();
    ASSERT_TRUE(url);
    // A non-empty folder where the file belongs: the atomic rename cannot replace it.
    std::filesystem::create_directories(*url / "blocker");
    addProvider(ProviderKind::subscription, "other-subscription");
    useProviders();
    platform::ScopedLogCapture capture;
    const Date now = refreshOnce();
    bool skipLogged = false;
    for (const auto& e : capture.entries())
        if (e.subsystem == "corvane.widget" && e.category == "mac-refresh" &&
            e.message == "skipped widget timeline reload after provider refresh because snapshot write failed")
            skipLogged = true;
    EXPECT_TRUE(skipLogged);
    EXPECT_EQ(snapshots.reloads, 0);
    EXPECT_EQ(store->lastRefreshedAt(), now);
    EXPECT_EQ(stateWrites.load(), 1);
}

TEST_F(PipelineTest, EditsMadeDuringTheRefreshSurviveTheMerge) {
    routeEverything();
    auto slow = ScriptedResponse::json(200, kClaudeBody);
    slow.delay = 300ms;
    server.on("GET", kClaudeUsage, slow);
    storeCredentials();
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();

    std::optional<Date> done;
    refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { done = d; });
    spinUntil([&] { return server.requestCount() >= 1; });
    store->modifyProviders([](std::vector<Provider>& list) {
        list[0].displayName = "My Claude";
        list[0].enabled = false;
    });
    spinUntil([&] { return done.has_value(); });
    const auto& claude = store->providers().at(0);
    EXPECT_EQ(claude.displayName, "My Claude");
    EXPECT_FALSE(claude.enabled);
    EXPECT_TRUE(claude.windowStates.count("Current session (5h)"));
}

// Both subscription refreshes apply a chosen plan again each time; a price
// the person typed outlives any number of them (and a restart), while a
// price that came from the catalogue follows the plan.
TEST_F(PipelineTest, ATypedPriceStaysThroughRefreshesUnderAChosenPlan) {
    using T = SubscriptionPlanTier;
    routeEverything();
    storeCredentials();
    addProvider(ProviderKind::subscription, "claude-subscription");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    providers[0].applyManualPlanTierOverride(T::claudeMax5x);
    providers[0].setUserConfirmedMonthlyPriceUSD(89, std::string("PLN"));
    providers[1].applyManualPlanTierOverride(T::chatgptPro200);
    providers[1].setUserConfirmedMonthlyPriceUSD(180);
    useProviders();

    for (int refresh = 1; refresh <= 2; ++refresh) {
        SCOPED_TRACE(refresh);
        refreshOnce();
        const auto& claude = find("claude-subscription");
        EXPECT_FALSE(claude.claudeAiUsageError);
        EXPECT_EQ(claude.planTier, T::claudeMax5x);
        EXPECT_EQ(claude.monthlyPriceUSD, 89.0);
        EXPECT_EQ(claude.priceCurrency, "PLN");
        EXPECT_EQ(claude.monthlyPriceSource, MonthlyPriceSource::userConfirmed);
        const auto& chat = find("chatgpt-subscription");
        EXPECT_FALSE(chat.chatgptUsageError);
        EXPECT_EQ(chat.planTier, T::chatgptPro200);  // not the "plus" the service reports
        EXPECT_EQ(chat.monthlyPriceUSD, 180.0);
        EXPECT_EQ(chat.monthlyPriceSource, MonthlyPriceSource::userConfirmed);
    }
    const auto saved = ProviderStorePersistence::load(stateFile);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->providers.size(), 2u);
    EXPECT_EQ(saved->providers[0].monthlyPriceUSD, 89.0);
    EXPECT_EQ(saved->providers[1].monthlyPriceUSD, 180.0);

    // A catalogue price under the same chosen plan is the plan's price again.
    store->modifyProviders([](std::vector<Provider>& list) {
        list[1].monthlyPriceUSD = 20.0;
        list[1].monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    });
    refreshOnce();
    EXPECT_EQ(find("chatgpt-subscription").monthlyPriceUSD, 200.0);
    EXPECT_EQ(find("chatgpt-subscription").monthlyPriceSource, MonthlyPriceSource::catalogEstimate);
    EXPECT_EQ(find("claude-subscription").monthlyPriceUSD, 89.0);
}

// OpenRouter's lifetime note writes its amount by the locale's money rule,
// as the amounts beside it: never "$7,5" next to "1,75 $".
TEST_F(PipelineTest, TheLifetimeNoteWritesItsAmountAsEveryOtherAmount) {
    routeEverything();
    KeychainVault::write("openrouter_key", "sk-or-1");
    addProvider(ProviderKind::api, "openrouter-api", "openrouter_key");
    useProviders();
    const struct {
        QLocale locale;
        const char* amount;
    } cases[] = {{QLocale(QLocale::German, QLocale::Germany), "7,50\u00A0$"},
                 {QLocale(QLocale::Polish, QLocale::Poland), "7,50\u00A0$"},
                 {QLocale(QLocale::English, QLocale::UnitedStates), "$7.50"}};
    const QLocale kept;
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        refreshOnce();
        EXPECT_EQ(find("openrouter-api").apiSpendError, std::string("OpenRouter account-lifetime usage: ") + c.amount +
                                                            ". Monthly spend is not exposed by this endpoint.");
        EXPECT_EQ(CurrencyFX::moneyText(7.5, "USD", CurrencyFX::MoneyDigits::centsWhenFractional).toStdString(),
                  c.amount);
    }
    QLocale::setDefault(kept);
}

// A catalogue offer becomes the person's by connecting it: a refresh passes
// over it as over any provider that is off, asking nothing and writing no
// connection-log entry. The refresh a connection sheet runs after storing
// credentials looks at the offers, even when it has to join a refresh that
// was already walking: the offer whose credentials it finds is taken up
// (switched on, counted), the others stay offers nothing was asked for.
TEST_F(PipelineTest, AnOfferIsTakenUpByTheRefreshAfterConnectingAlone) {
    routeEverything();
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    KeychainVault::write("anthropic_admin_key", "sk-ant-admin01-key");
    for (const auto& [kind, slug, key] : {std::tuple{ProviderKind::subscription, "claude-subscription", ""},
                                          std::tuple{ProviderKind::subscription, "chatgpt-subscription", ""},
                                          std::tuple{ProviderKind::api, "openai-api", "openai_admin_key"},
                                          std::tuple{ProviderKind::api, "anthropic-api", "anthropic_admin_key"}}) {
        Provider& p = addProvider(kind, slug, *key ? std::optional<std::string>(key) : std::nullopt, false);
        p.catalogueOffer = true;
    }
    useProviders();

    refreshOnce();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(audit.entries.empty()) << audit.entries.front();
    for (const auto& p : store->providers()) EXPECT_TRUE(p.awaitsConnection()) << p.slug;

    GatedRefresh gate(*refresher);
    std::optional<Date> walking;
    refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { walking = d; });
    bool connected = false;
    gate.runAfterConnecting([&] { connected = true; });
    spinUntil([&] { return connected; });
    ASSERT_TRUE(walking);

    for (const char* slug : {"claude-subscription", "anthropic-api"}) {
        EXPECT_TRUE(find(slug).enabled) << slug;
        EXPECT_FALSE(find(slug).catalogueOffer) << slug;
    }
    EXPECT_TRUE(find("claude-subscription").windowStates.count("Current session (5h)"));
    EXPECT_TRUE(find("anthropic-api").apiSpendMTD);
    for (const char* slug : {"chatgpt-subscription", "openai-api"}) {
        EXPECT_TRUE(find(slug).awaitsConnection()) << slug;
        EXPECT_FALSE(find(slug).chatgptUsageError) << slug;
        EXPECT_FALSE(find(slug).apiSpendError) << slug;
    }
    EXPECT_TRUE(server.requestsFor(kChatUsage).empty());
    EXPECT_TRUE(server.requestsFor("/v1/organization/costs").empty());
    ASSERT_EQ(audit.entries.size(), 2u);
    for (const auto& entry : audit.entries) EXPECT_TRUE(entry.ends_with(" ok")) << entry;

    // Taken up, they are the person's: the next refresh reads them as any.
    server.clearRequests();
    refreshOnce();
    EXPECT_EQ(server.requestsFor(kClaudeUsage).size(), 1u);
}

TEST_F(PipelineTest, AnOfferThePersonSwitchedOffDuringTheRefreshStaysOff) {
    routeEverything();
    auto slow = ScriptedResponse::json(200, kClaudeBody);
    slow.delay = 300ms;
    server.on("GET", kClaudeUsage, slow);
    storeCredentials();
    addProvider(ProviderKind::subscription, "claude-subscription", std::nullopt, false).catalogueOffer = true;
    useProviders();

    // The refresh after connecting it.
    refresher->lookAtOffersNext();
    std::optional<Date> done;
    refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { done = d; });
    spinUntil([&] { return server.requestCount() >= 1; });
    store->modifyProviders([](std::vector<Provider>& list) { list[0].catalogueOffer = false; });
    spinUntil([&] { return done.has_value(); });
    EXPECT_FALSE(store->providers().at(0).enabled);
}

// A family registered under a slug the refresher has never heard of.
struct FakeFamily final : ProviderFamily {
    refresh::Task<Provider> refresh(Provider provider, Date now, RefreshContext&) override {
        seen.push_back(provider.slug);
        UsageState state;
        state.current = 42;
        state.lastReadAt = now;
        provider.windowStates["Fake window"] = state;
        co_return provider;
    }
    std::vector<std::string> seen;
};

TEST_F(PipelineTest, AFamilyRegisteredUnderANewSlugRefreshesItsProviders) {
    auto fake = std::make_shared<FakeFamily>();
    auto families = standardProviderFamilies();
    families.add(ProviderKind::subscription, "fakeco-subscription", fake);
    families.add(ProviderKind::api, "fakeco-api", fake);
    refresher = std::make_unique<UsageRefresher>(dependencies(std::move(families)));

    addProvider(ProviderKind::subscription, "fakeco-subscription");
    addProvider(ProviderKind::api, "fakeco", "fakeco_key");            // API slugs match with or without "-api"
    addProvider(ProviderKind::subscription, "fakeco-api");             // the kind must match too
    addProvider(ProviderKind::subscription, "fakeco-subscription-2");  // the exact slug only
    useProviders();
    const Date now = refreshOnce();

    EXPECT_EQ(fake->seen, (std::vector<std::string>{"fakeco-subscription", "fakeco"}));
    const auto& refreshed = store->providers();
    ASSERT_EQ(refreshed.size(), 4u);
    EXPECT_EQ(refreshed[0].windowStates.at("Fake window").current, 42);
    EXPECT_EQ(refreshed[0].windowStates.at("Fake window").lastReadAt, now);
    EXPECT_TRUE(refreshed[1].windowStates.count("Fake window"));
    EXPECT_TRUE(refreshed[2].windowStates.empty());
    EXPECT_TRUE(refreshed[3].windowStates.empty());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(stateWrites.load(), 1) << "the finish ran as for any refresh";
}

}  // namespace
}  // namespace corvane
