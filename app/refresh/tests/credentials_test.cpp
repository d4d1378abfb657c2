// Credential handling: the Claude retry after a pause, the ChatGPT silent
// renewal with rotated credentials, and API keys.
#include "app/refresh/tests/refresh_test_support.h"
#include "platform/base/system_log.h"
#include "shared/model/ProviderFailure.h"
#include "shared/kit/DataAvailability.h"
#include "shared/providers/ProviderConnectionRouting.h"
#include "shared/today/TodayInputModel.h"
#include "testing/run_queue_delay.h"

#include <QTimer>

#include "app/refresh/ClaudeSubscriptionRefresh.h"
#include "app/webview/BrowserCookieSource.h"
#include "app/webview/EmbeddedBrowser.h"
#include "app/webview/StoredProfileCookies.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <thread>

namespace corvane {
namespace {

using testing::RefreshTest;
using testing::ScriptedResponse;
using namespace std::chrono_literals;

constexpr const char* kClaudeUsagePath = "/api/organizations/org-1/usage";
constexpr const char* kChatUsagePath = "/backend-api/wham/usage";
constexpr const char* kChatUsageBody =
    R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":12,"limit_window_seconds":18000}}})";

TEST_F(RefreshTest, ClaudeAuthFailureIsRetriedOnceAfterThePause) {
    server.onSequence("GET", kClaudeUsagePath,
                      {ScriptedResponse::json(401, "{}"),
                       ScriptedResponse::json(200, R"({"five_hour":{"utilization":30}})")});
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    refreshOnce();  // the retry is a refresh of its own, waited for too
    EXPECT_EQ(server.requestsFor(kClaudeUsagePath).size(), 2u);
    EXPECT_EQ(pauses.lengths, std::vector<std::chrono::milliseconds>{20s});
    const auto& claude = store->providers().at(0);
    EXPECT_FALSE(claude.claudeAiUsageError);
    EXPECT_EQ(claude.windowStates.at("Current session (5h)").current, 30);
}

// A refused Claude session holds no other provider: their figures are
// committed within a second of their answers, while Claude's retry waits
// for its pause (the test's clock; the old walk would wait here for ever);
// then the retry, a refresh of Claude alone through the gate, happens once. Until it has answered, the refusal
// is not yet an expired sign-in.
TEST_F(RefreshTest, ARefusedClaudeSessionHoldsNoOtherProvider) {
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::map<std::string, Clock::time_point> answered;
    // Counted from the last answer: what of the span to the commit the
    // machine gave to other work (a loaded machine's, not the program's).
    std::optional<testing::RunQueueDelay> sinceLastAnswer;
    struct Commits final : RefreshCommitFollowUp {
        Commits(std::mutex& lock, std::optional<testing::RunQueueDelay>& since) : lock(lock), since(since) {}
        void stateCommitted(ProviderStore& committed, std::uint64_t) override {
            at.push_back(Clock::now());
            std::lock_guard<std::mutex> guard(lock);
            machine.push_back(since ? since->sinceStart() : std::chrono::nanoseconds(0));
            states.push_back(committed.providers());
        }
        std::mutex& lock;
        std::optional<testing::RunQueueDelay>& since;
        std::vector<Clock::time_point> at;
        std::vector<std::chrono::nanoseconds> machine;
        std::vector<std::vector<Provider>> states;
    } commits(lock, sinceLastAnswer);
    const auto stamped = [&](std::string name, ScriptedResponse response) {
        return [&lock, &answered, &sinceLastAnswer, name, response](const testing::RecordedRequest&) {
            std::lock_guard<std::mutex> guard(lock);
            answered[name] = Clock::now();
            sinceLastAnswer.emplace();
            return response;
        };
    };
    const char* costsPath = "/v1/organization/costs";
    server.onSequence("GET", kClaudeUsagePath, {ScriptedResponse::json(401, "{}")});
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    server.onHandler("GET", kChatUsagePath, stamped("chatgpt", ScriptedResponse::json(200, kChatUsageBody)));
    server.onHandler("GET", costsPath,
                     stamped("openai", ScriptedResponse::json(
                                           200, R"({"data":[{"start_time":1735689600,"results":[{"amount":{"value":)"
                                                R"(1.25,"currency":"usd"}}]}]})")));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("openai_admin_key", "sk-admin");
    addProvider(ProviderKind::subscription, "claude-subscription");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    addProvider(ProviderKind::api, "openai-api", "openai_admin_key");
    useProviders();
    auto deps = dependencies();
    deps.afterCommit = &commits;
    refresher = std::make_unique<UsageRefresher>(deps);
    pauses.hold = true;

    refreshOnce();
    // Committed while Claude's pause still runs (it is held), within a few
    // seconds of the others' answers (the walk reads them one after another,
    // so the first also waits for the second's own answer, and for nothing
    // else). The time the machine gave to other work meanwhile is not the
    // program's; an instrumented build on a loaded machine took two seconds.
    ASSERT_EQ(commits.at.size(), 1u);
    ASSERT_EQ(pauses.held.size(), 1u);
    ASSERT_TRUE(answered.count("chatgpt") && answered.count("openai"));
    EXPECT_LT(answered["chatgpt"], answered["openai"]);
    const auto span = commits.at[0] - answered["openai"];
    const auto own = testing::RunQueueDelay::withoutMachine(span, commits.machine[0]);
    EXPECT_LT(own, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(span).count() << " ms after the answer, "
                       << std::chrono::duration_cast<std::chrono::milliseconds>(commits.machine[0]).count()
                       << " ms of them the machine's";
    const auto& first = commits.states[0];
    EXPECT_EQ(first.at(1).windowStates.at("Current session (5h)").current, 12);
    EXPECT_EQ(first.at(2).apiSpendMTD, 1.25);
    const Provider& refused = first.at(0);
    ASSERT_TRUE(refused.claudeAiUsageError);
    EXPECT_FALSE(refused.hasExpiredSignIn());
    EXPECT_FALSE(ProviderFailure::of(*refused.claudeAiUsageError).asksToReconnect());
    EXPECT_EQ(pauses.lengths, std::vector<std::chrono::milliseconds>{20s});
    EXPECT_EQ(server.requestsFor(kClaudeUsagePath).size(), 1u);

    struct Case {
        const char* name;
        ScriptedResponse retryAnswer;
        bool cleared;
    };
    const Case cases[] = {
        {"the retry is refused too", ScriptedResponse::json(401, "{}"), false},
        {"the retry succeeds", ScriptedResponse::json(200, R"({"five_hour":{"utilization":30}})"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.on("GET", kClaudeUsagePath, c.retryAnswer);
        if (pauses.held.empty()) {  // a fresh refusal first
            server.on("GET", kClaudeUsagePath, ScriptedResponse::json(401, "{}"));
            refreshOnce();
            server.on("GET", kClaudeUsagePath, c.retryAnswer);
            server.clearRequests();
        }
        const std::size_t commitsBefore = commits.at.size();
        const std::size_t pausesBefore = pauses.lengths.size();
        pauses.release();
        settle();
        // Claude alone, once, and committed; the retry asks for no other.
        EXPECT_EQ(server.requestsFor(kClaudeUsagePath).size(), 1u);
        EXPECT_TRUE(server.requestsFor(kChatUsagePath).empty());
        EXPECT_TRUE(server.requestsFor(costsPath).empty());
        EXPECT_EQ(commits.at.size(), commitsBefore + 1);
        EXPECT_EQ(pauses.lengths.size(), pausesBefore);
        const Provider& claude = store->providers().at(0);
        if (c.cleared) {
            EXPECT_FALSE(claude.claudeAiUsageError);
            EXPECT_EQ(claude.windowStates.at("Current session (5h)").current, 30);
        } else {
            ASSERT_TRUE(claude.claudeAiUsageError);
            EXPECT_TRUE(claude.hasExpiredSignIn()) << *claude.claudeAiUsageError;
        }
        EXPECT_EQ(store->providers().at(1).windowStates.at("Current session (5h)").current, 12);
    }

    // A refresh that reads Claude before the pause is over answers for the
    // retry: when the pause ends, nothing more is asked.
    server.on("GET", kClaudeUsagePath, ScriptedResponse::json(401, "{}"));
    refreshOnce();
    ASSERT_EQ(pauses.held.size(), 1u);
    server.on("GET", kClaudeUsagePath, ScriptedResponse::json(200, R"({"five_hour":{"utilization":35}})"));
    refreshOnce();
    server.clearRequests();
    pauses.release();
    settle();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(store->providers().at(0).windowStates.at("Current session (5h)").current, 35);
    refresher.reset();
}

// A sign-in the service keeps refusing: once its retry has said it expired,
// each later refresh and retry keeps saying so (the Today banner "Sign in
// again", the row's reconnect action), never the passing "will retry
// automatically", so the banner does not leave and come back with every
// refresh.
TEST_F(RefreshTest, AnExpiredClaudeSignInStaysExpiredThroughItsRetries) {
    server.on("GET", kClaudeUsagePath, ScriptedResponse::json(200, R"({"five_hour":{"utilization":30}})"));
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    refreshOnce();  // a working sign-in, then the service stops taking it
    server.on("GET", kClaudeUsagePath, ScriptedResponse::json(401, "{}"));
    server.clearRequests();
    pauses.hold = true;
    const auto banner = [&] {
        std::map<std::string, ProviderDataAvailability> availability;
        for (const auto& p : store->providers()) {
            const auto input = TodayInputProvider::fromLocal(p, dateNow(), provider_data_availability::defaultLocalStalenessHorizon);
            availability[input.providerKey] = input.availability;
        }
        const auto shown = data_state_banner_policy::banner(availability, false);
        return shown ? std::optional(shown->kind) : std::nullopt;
    };
    const auto presence = [] {
        provider_connection::Presence p;
        p.claudeAiConnected = true;
        return p;
    }();
    struct Step {
        const char* name;
        bool refresh;  // else the held retry's pause ends
        bool expired;
    };
    const Step steps[] = {
        {"a first refusal waits for its retry", true, false},
        {"the retry is refused too", false, true},
        {"the next refresh", true, true},
        {"its retry", false, true},
        {"the one after", true, true},
        {"and its retry", false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.refresh) {
            refreshOnce();
        } else {
            ASSERT_EQ(pauses.held.size(), 1u);
            pauses.release();
            settle();
        }
        const Provider& claude = store->providers().at(0);
        ASSERT_TRUE(claude.claudeAiUsageError);
        const auto failure = ProviderFailure::of(*claude.claudeAiUsageError);
        EXPECT_EQ(claude.hasExpiredSignIn(), step.expired) << *claude.claudeAiUsageError;
        EXPECT_EQ(failure.asksToReconnect(), step.expired);
        EXPECT_EQ(claude.isRetrying(), !step.expired) << *claude.claudeAiUsageError;
        EXPECT_EQ(provider_connection::connectionState(claude, presence),
                  step.expired ? ProviderConnectionState::signInExpired : ProviderConnectionState::connected);
        if (step.expired) {
            EXPECT_EQ(banner(), CorvaneDataStateBanner::Kind::needsReauth);
            EXPECT_EQ(failure.text(), "Sign-in expired \u2014 reconnect.");
        } else {
            EXPECT_EQ(banner(), std::nullopt);
        }
    }
    // Every refresh still gave the session its one retry.
    EXPECT_EQ(server.requestsFor(kClaudeUsagePath).size(), 6u);
}

// The program's pause is a precise single-shot timer of the whole length, so
// the retry never comes early.
TEST_F(RefreshTest, ClaudeRetryPauseIsAPreciseTimerOfTwentySeconds) {
    static_assert(refresh::claudeRetryPause >= 20s);
    QObject owner;
    refresh::QtPauseTimer timer(&owner);
    bool ended = false;
    timer.start(refresh::claudeRetryPause, [&] { ended = true; });
    const auto timers = owner.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timers[0]->isSingleShot());
    EXPECT_EQ(timers[0]->intervalAsDuration(), 20s);
    EXPECT_TRUE(timers[0]->isActive());
    QMetaObject::invokeMethod(timers[0], "timeout", Qt::DirectConnection);
    EXPECT_TRUE(ended);
}

// Without a whole session neither subscription asks anything; the log says
// which credentials are present and that the Connect placeholder shows, in
// words the redaction leaves whole (they are named after the secrets), at
// debug only: an account that is not connected leaves no line at the log's
// normal level.
TEST_F(RefreshTest, SubscriptionsWithoutASessionMakeNoRequestAndLogWhatIsPresent) {
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");  // no organisation
    KeychainVault::write("chatgpt_refresh_token", "rt-1");              // no access token
    addProvider(ProviderKind::subscription, "claude-subscription");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    const platform::ScopedLogCapture capture;
    refreshOnce();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(store->providers().at(0).windowStates.empty());
    EXPECT_TRUE(store->providers().at(1).windowStates.empty());

    std::vector<std::string> lines;
    for (const auto& entry : capture.entries()) {
        if (entry.category != "refresh") continue;
        if (entry.level == platform::LogLevel::Debug) lines.push_back(entry.message);
        else if (entry.message.find("not part of this build") == std::string::npos)
            ADD_FAILURE() << "said at " << platform::toString(entry.level) << ": " << entry.message;
    }
    for (const char* line : {"claude refresh: cookie_present=true org_present=false",
                             "claude refresh: no cookie/org - state (a) blank Connect placeholder",
                             "chatgpt refresh: token_present=false refresh_present=true account_id_present=false",
                             "chatgpt refresh: no token - state (a) blank Connect placeholder"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// The program's persistent browser profile as the refresh's cookie source
// sees it: the cookies it follows while the browser has the profile open,
// or none.
class SignedInProfile final : public webview::Module {
public:
    std::shared_ptr<webview::BrowserSession> persistentSession(const QString&) override { return nullptr; }
    webview::BrowserSession* openedPersistentSession() override { return nullptr; }
    std::shared_ptr<webview::BrowserSession> offTheRecordSession() override { return nullptr; }
    std::unique_ptr<webview::BrowserView> createView(std::shared_ptr<webview::BrowserSession>, webview::ViewOptions,
                                                     QWidget*) override {
        return nullptr;
    }
    std::optional<std::vector<BrowserCookieRecord>> watchedCookies() const override {
        return opened ? std::optional(records) : std::nullopt;
    }
    std::vector<BrowserCookieRecord> records;
    bool opened = true;
};

// A cookie as the web engine keeps it in its profile's database.
struct StoredCookie {
    std::string host, name, value;
    long long expiresMicroseconds = 0;  // from 1601; 0 with hasExpires false: a session cookie
    bool hasExpires = true;
    std::string encrypted;
};

// Microseconds from 1601-01-01 UTC, the engine's time stamps.
long long engineTime(Date at) {
    return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count() +
           11'644'473'600LL * 1'000'000LL;
}

// Writes `folder`/Cookies with the table the web engine of this Qt makes.
void writeStoredProfile(const std::filesystem::path& folder, const std::vector<StoredCookie>& cookies) {
    std::filesystem::create_directories(folder);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "Cookies").c_str(), &db), SQLITE_OK);
    const char* schema =
        "CREATE TABLE IF NOT EXISTS cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key "
        "TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,"
        "expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER "
        "NOT NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite "
        "INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,is_same_party INTEGER NOT NULL);"
        "DELETE FROM cookies;";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    for (const auto& c : cookies) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO cookies VALUES(1,?,'',?,?,?,'/',?,1,1,1,?,1,1,0,2,443,0)", -1,
                                     &insert, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(insert, 1, c.host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, c.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, c.value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 4, c.encrypted.data(), int(c.encrypted.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, c.expiresMicroseconds);
        sqlite3_bind_int(insert, 6, c.hasExpires ? 1 : 0);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
}

// The stored profile is read without the engine: expired cookies and values
// the engine encrypted are left out, and a missing, foreign or busy database
// gives no cookies and says why, within a moment.
TEST(StoredProfileCookiesTest, ReadsTheEnginesDatabaseAsItStands) {
    const auto folder = testing::makeTempDir("stored-profile");
    const Date now = dateNow();
    const long long later = engineTime(now + 24h), earlier = engineTime(now - 1h);
    writeStoredProfile(folder, {{".claude.ai", "sessionKey", "sk-ant-stored", later},
                                {"claude.ai", "lastActiveOrg", "org-stored", 0, false},
                                {".claude.ai", "old", "expired", earlier},
                                {".claude.ai", "sealed", "", later, true, "v10\x01\x02"}});
    const auto read = readStoredProfileCookies(folder, now);
    EXPECT_EQ(read.problem, "");
    std::vector<std::string> names;
    for (const auto& c : read.cookies) names.push_back(c.name + "=" + c.value + "@" + c.domain);
    EXPECT_EQ(names, (std::vector<std::string>{"sessionKey=sk-ant-stored@.claude.ai", "lastActiveOrg=org-stored@claude.ai"}));
    // A day later the session cookie has expired too.
    EXPECT_EQ(readStoredProfileCookies(folder, now + 25h).cookies.size(), 1u);

    EXPECT_EQ(readStoredProfileCookies(folder / "nowhere", now).problem, "no stored profile");
    const auto foreign = testing::makeTempDir("foreign-profile");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((foreign / "Cookies").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE other(x);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const auto unknown = readStoredProfileCookies(foreign, now);
    EXPECT_TRUE(unknown.cookies.empty());
    EXPECT_EQ(unknown.problem.rfind("unknown cookie store", 0), 0u) << unknown.problem;

    // The engine in the middle of writing: the read waits a moment, then gives up.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "Cookies").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; UPDATE cookies SET value='half-written';", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const auto started = std::chrono::steady_clock::now();
    const auto busy = readStoredProfileCookies(folder, now);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_TRUE(busy.cookies.empty());
    EXPECT_FALSE(busy.problem.empty());
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(readStoredProfileCookies(folder, now).cookies.size(), 2u);
}

// A sign-in in the embedded browser: the refresh takes the session from the
// profile, rewrites the two items (cookie first) only when they differ from
// it, and fetches with it.
TEST_F(RefreshTest, ClaudeTakesTheBrowserSessionAndRewritesTheItemsWhenTheyDiffer) {
    struct Case {
        const char* name;
        bool opened;
        std::vector<BrowserCookieRecord> cookies;
        std::vector<std::string> written;
        std::string usedCookie, usedOrg;
    };
    const auto session = [](const char* value, const char* domain = ".claude.ai") {
        return BrowserCookieRecord{"sessionKey", value, domain, "/"};
    };
    const auto org = [](const char* value, const char* domain = "claude.ai") {
        return BrowserCookieRecord{"lastActiveOrg", value, domain, "/"};
    };
    const Case cases[] = {
        {"changed session", true, {session("sk-ant-sid-new"), org("org-1")},
         {"claude_ai_session_cookie", "claude_ai_org_id"}, "sk-ant-sid-new", "org-1"},
        {"changed organisation only", true, {session("sk-ant-sid-old"), org("org-1")},
         {"claude_ai_session_cookie", "claude_ai_org_id"}, "sk-ant-sid-old", "org-1"},
        {"same as the vault", true, {session("sk-ant-sid-old"), org("org-old")}, {}, "sk-ant-sid-old", "org-old"},
        {"look-alike host", true, {session("sk-ant-sid-new", "xclaude.ai"), org("org-1", "claude.ai.evil")}, {},
         "sk-ant-sid-old", "org-old"},
        {"profile not opened", false, {session("sk-ant-sid-new"), org("org-1")}, {}, "sk-ant-sid-old", "org-old"},
    };
    const std::string body = R"({"five_hour":{"utilization":30}})";
    server.on("GET", "/api/organizations/org-1/usage", ScriptedResponse::json(200, body));
    server.on("GET", "/api/organizations/org-old/usage", ScriptedResponse::json(200, body));
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    SignedInProfile profile;
    // No profile stored on disk here: an unopened profile gives nothing.
    BrowserCookieSource source([&profile]() -> webview::Module* { return &profile; },
                               QString::fromStdString((testDirectory() / "no-profile").string()));
    browserCookies = &source;
    refresher = std::make_unique<UsageRefresher>(dependencies());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-old");
        KeychainVault::write("claude_ai_org_id", "org-old");
        secrets.writtenKeys.clear();
        profile.opened = c.opened;
        profile.records = c.cookies;
        const std::string usage = "/api/organizations/" + c.usedOrg + "/usage";
        const std::size_t before = server.requestsFor(usage).size();
        refreshOnce();
        EXPECT_EQ(writtenKeys(), c.written);
        const auto stored = [&](const char* key) { return KeychainVault::read(key).value_or(""); };
        EXPECT_EQ(stored("claude_ai_session_cookie"), c.written.empty() ? "sk-ant-sid-old" : c.usedCookie);
        EXPECT_EQ(stored("claude_ai_org_id"), c.written.empty() ? "org-old" : c.usedOrg);
        const auto requests = server.requestsFor(usage);
        if (requests.size() != before + 1) {
            ADD_FAILURE() << "expected one usage request for " << c.usedOrg << ", got " << requests.size() - before;
            continue;
        }
        EXPECT_EQ(requests.back().header("Cookie"), "sessionKey=" + c.usedCookie + "; lastActiveOrg=" + c.usedOrg);
        EXPECT_FALSE(store->providers().at(0).claudeAiUsageError);
    }
    refresher.reset();  // it holds the profile's source
    browserCookies = nullptr;
}

// After a restart, no sheet has opened the profile in this process: the
// refresh reads the session the engine stored, without starting the engine,
// so a cookie the service rotated in the embedded browser reaches the
// keyring at the next refresh.
TEST_F(RefreshTest, ClaudeAfterARestartReadsTheStoredProfileWithoutTheEngine) {
    const std::string body = R"({"five_hour":{"utilization":30}})";
    server.on("GET", "/api/organizations/org-1/usage", ScriptedResponse::json(200, body));
    server.on("GET", "/api/organizations/org-old/usage", ScriptedResponse::json(200, body));
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    const auto folder = testDirectory() / "webview";
    int moduleAsked = 0;
    BrowserCookieSource source([&moduleAsked]() -> webview::Module* {
        ++moduleAsked;
        return nullptr;  // the library is not loaded in this process
    }, QString::fromStdString(folder.string()));
    browserCookies = &source;
    refresher = std::make_unique<UsageRefresher>(dependencies());
    struct Case {
        const char* name;
        std::vector<StoredCookie> stored;
        std::string usedCookie, usedOrg;
        bool written;
    };
    const long long later = engineTime(dateNow() + 24h), earlier = engineTime(dateNow() - 1h);
    const Case cases[] = {
        {"a rotated session in the stored profile",
         {{".claude.ai", "sessionKey", "sk-ant-sid-rotated", later}, {"claude.ai", "lastActiveOrg", "org-1", later}},
         "sk-ant-sid-rotated", "org-1", true},
        {"the stored session has expired",
         {{".claude.ai", "sessionKey", "sk-ant-sid-gone", earlier}, {"claude.ai", "lastActiveOrg", "org-1", later}},
         "sk-ant-sid-old", "org-old", false},
        {"another site's cookies only",
         {{".claude.ai.evil", "sessionKey", "sk-ant-sid-evil", later}, {"claude.ai.evil", "lastActiveOrg", "org-1", later}},
         "sk-ant-sid-old", "org-old", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeStoredProfile(folder, c.stored);
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-old");
        KeychainVault::write("claude_ai_org_id", "org-old");
        secrets.writtenKeys.clear();
        const std::string usage = "/api/organizations/" + c.usedOrg + "/usage";
        const std::size_t before = server.requestsFor(usage).size();
        refreshOnce();
        const auto requests = server.requestsFor(usage);
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().header("Cookie"), "sessionKey=" + c.usedCookie + "; lastActiveOrg=" + c.usedOrg);
        EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), c.usedCookie);
        EXPECT_EQ(KeychainVault::read("claude_ai_org_id"), c.usedOrg);
        EXPECT_EQ(writtenKeys().size(), c.written ? 2u : 0u);
    }
    EXPECT_GT(moduleAsked, 0);
    refresher.reset();
    browserCookies = nullptr;
}

// An identity token whose claims carry the account id.
std::string idTokenFor(const std::string& claims) {
    auto part = [](const std::string& s) { return OpenAiOAuth::base64URL(std::vector<std::uint8_t>(s.begin(), s.end())); };
    return part(R"({"alg":"none"})") + "." + part(claims) + ".sig";
}

TEST_F(RefreshTest, ChatGptRenewsOnceStoresRotatedCredentialsInOrderAndRetries) {
    server.onSequence("GET", kChatUsagePath, {ScriptedResponse::json(401, "{}"), ScriptedResponse::json(200, kChatUsageBody)});
    server.on("POST", "/oauth/token",
              ScriptedResponse::json(200, R"({"access_token":"at-2","refresh_token":"rt-2","id_token":")" +
                                              idTokenFor(R"({"chatgpt_account_id":" acct-2\n"})") + R"("})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();

    ASSERT_EQ(server.requestsFor("/oauth/token").size(), 1u);
    EXPECT_EQ(server.requestsFor("/oauth/token")[0].body,
              "grant_type=refresh_token&refresh_token=rt-1&client_id=" + OAuthConfig::fromBuild().clientID);
    const auto fetches = server.requestsFor(kChatUsagePath);
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[1].header("Authorization"), "Bearer at-2");
    EXPECT_EQ(writtenKeys(),
              (std::vector<std::string>{"chatgpt_access_token", "chatgpt_refresh_token", "chatgpt_account_id"}));
    EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), "at-2");
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "rt-2");
    EXPECT_EQ(KeychainVault::read("chatgpt_account_id"), "acct-2");
    const auto& chat = store->providers().at(0);
    EXPECT_FALSE(chat.chatgptUsageError);
    EXPECT_EQ(chat.windowStates.at("Current session (5h)").current, 12);
}

TEST_F(RefreshTest, ChatGptNeverRenewsTwice) {
    server.on("GET", kChatUsagePath, ScriptedResponse::json(401, "{}"));
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, R"({"access_token":"at-2"})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();
    EXPECT_EQ(server.requestsFor("/oauth/token").size(), 1u);
    EXPECT_EQ(server.requestsFor(kChatUsagePath).size(), 2u);
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "rt-1");  // none returned: kept
    EXPECT_EQ(store->providers().at(0).chatgptUsageError,
              "Could not fetch current usage — token may have expired (~1h TTL) or there are network issues. "
              "Reconnect OpenAI.");
}

// A ChatGPT answer that is no sign-in failure keeps what the core said of
// it: the stored text reads as the same answer to an API key does.
TEST_F(RefreshTest, ChatGptKeepsWhatTheCoreSaidOfAFailure) {
    struct Case {
        ScriptedResponse answer;
        const char* stored;
        ProviderFailureKind reading;
    };
    auto redirect = ScriptedResponse::json(302, "{}");
    redirect.headers = {{"Location", "https://chatgpt.com/auth/login"}};
    const Case cases[] = {
        {ScriptedResponse::json(429, "{}"),
         "rate limited \u2014 OpenAI is limiting requests (HTTP 429) \u2014 usage may be stale. Will retry automatically.",
         ProviderFailureKind::rateLimited},
        {ScriptedResponse::json(503, "{}"),
         "provider unavailable \u2014 OpenAI returned 5xx \u2014 usage may be stale. Will retry automatically.",
         ProviderFailureKind::providerUnavailable},
        {redirect, "OpenAI service issue: HTTP 302 Found \u2014 usage may be stale. Will retry automatically.",
         ProviderFailureKind::unexpectedAnswer},
    };
    KeychainVault::write("chatgpt_access_token", "at-1");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        server.on("GET", kChatUsagePath, c.answer);
        refreshOnce();
        const auto& chat = store->providers().at(0);
        EXPECT_EQ(chat.chatgptUsageError, c.stored);
        ASSERT_TRUE(ProviderFailure::of(chat));
        EXPECT_EQ(ProviderFailure::of(chat)->kind, c.reading);
        EXPECT_FALSE(chat.hasExpiredSignIn());
    }
}

TEST_F(RefreshTest, ChatGptFailedKeychainWriteStillRetriesAndShowsTheRotationNote) {
    server.onSequence("GET", kChatUsagePath, {ScriptedResponse::json(401, "{}"), ScriptedResponse::json(200, kChatUsageBody)});
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, R"({"access_token":"at-2","refresh_token":"rt-2"})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    secrets.failWrites = true;
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();
    ASSERT_EQ(server.requestsFor(kChatUsagePath).size(), 2u);
    EXPECT_EQ(server.requestsFor(kChatUsagePath)[1].header("Authorization"), "Bearer at-2");
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "rt-1");
    EXPECT_EQ(store->providers().at(0).chatgptUsageError,
              "OpenAI session refreshed, but Corvane could not save the rotated credentials. Reconnect OpenAI.");
}

TEST_F(RefreshTest, ApiKeys) {
    server.on("GET", "/v1/organization/costs",
              ScriptedResponse::json(200, R"({"object":"page","data":[],"has_more":false})"));
    KeychainVault::write("openai_api_key", "sk-fallback");
    addProvider(ProviderKind::api, "openai-api", "openai_admin_key");          // empty own item: fallback
    addProvider(ProviderKind::api, "anthropic-api", "anthropic_admin_key");    // no fallback
    addProvider(ProviderKind::api, "deepseek-api", "deepseek_key");            // no connector
    providers[1].apiSpendMTD = 4;
    providers[1].apiSpendError = "old";
    useProviders();
    const Date now = refreshOnce();
    ASSERT_EQ(server.requestsFor("/v1/organization/costs").size(), 1u);
    EXPECT_EQ(server.requestsFor("/v1/organization/costs")[0].header("Authorization"), "Bearer sk-fallback");
    EXPECT_EQ(store->providers()[0].apiSpendFetchedAt, now);
    EXPECT_FALSE(store->providers()[1].apiSpendMTD);
    EXPECT_FALSE(store->providers()[1].apiSpendError);
    EXPECT_EQ(server.requestsFor("/v1/organizations/cost_report").size(), 0u);
}

}  // namespace
}  // namespace corvane
