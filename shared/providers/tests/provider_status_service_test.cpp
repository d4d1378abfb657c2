// The vendor status service against a loopback HTTPS fake.
#include "shared/providers/ProviderStatusService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "testing/https_test_server.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

using testing::HttpsTestServer;
using testing::ScriptedResponse;

// Builds a minimal status body. The values go in unescaped, so a quote or backslash in either one
// would break the JSON.
std::string doc(const std::string& indicator, const std::string& description) {
    return R"({"page":{},"status":{"indicator":")" + indicator + R"(","description":")" + description + R"("}})";
}

// Each test gets its own server. The environment variables point the service's transport at it, so
// they must be set before a test starts a refresh.
class StatusServiceTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // QCoreApplication keeps references to argc and argv, so both must outlive SetUp; hence
        // the statics.
        static int argc = 1;
        static char name[] = "providers_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. The first test creates it and later tests
        // reuse it, so it is not deleted.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        ::setenv("CORVANE_TEST_STATUS_BASE_URL", server.baseUrl().c_str(), 1);
        ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    }
    // Environment variables belong to the whole process; left set, they would point later tests at
    // a server that went away with this fixture.
    void TearDown() override {
        ::unsetenv("CORVANE_TEST_STATUS_BASE_URL");
        ::unsetenv("CORVANE_TEST_CA_FILE");
    }
    // Turns the asynchronous refresh into a blocking one. The completion arrives through Qt's
    // event loop, so the loop has to be pumped here; sleeping instead would never see it.
    void refresh(ProviderStatusService& s, Date now) {
        bool done = false;
        s.refreshIfNeeded(now, [&] { done = true; });
        // An upper limit only: the loop ends as soon as the callback has run, and a refresh that
        // never completes fails the assertion instead of hanging.
        QDeadlineTimer deadline(20'000);
        while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done);
    }
    // Request paths in the order the server lists them, so one comparison checks both the number
    // of fetches and their order.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.path);
        return out;
    }
    HttpsTestServer server;
    const std::string anthropic = "/anthropic/api/v2/status.json";
    const std::string openai = "/openAI/api/v2/status.json";
};

TEST_F(StatusServiceTest, FetchesInOrderAtMostEveryFifteenMinutes) {
    server.on("GET", anthropic, ScriptedResponse::json(200, doc("minor", "Elevated errors")));
    server.on("GET", openai, ScriptedResponse::json(200, doc("MAJOR", "Outage")));
    ProviderStatusService service(std::make_shared<CurlProviderStatusTransport>());
    // Every later time is an offset from this value, so the fifteen-minute rule is tested without
    // waiting.
    const Date t0 = dateNow();
    refresh(service, t0);
    EXPECT_EQ(paths(), (std::vector<std::string>{anthropic, openai}));
    EXPECT_EQ(service.state(ProviderStatusFeed::anthropic),
              (ProviderStatusService::FeedState{ProviderStatusIndicator::minor, "Elevated errors", t0, std::nullopt}));
    // A word in capitals is no known indicator: unknown, an incident.
    EXPECT_EQ(service.state(ProviderStatusFeed::openAI).indicator, ProviderStatusIndicator::unknown);
    EXPECT_TRUE(isIncident(ProviderStatusIndicator::unknown));

    // 899 s is one second short of the 900 s interval, so the count stays at 2.
    refresh(service, t0 + std::chrono::seconds(899));
    EXPECT_EQ(server.requestCount(), 2u);
    // A clock set back gives a negative age, which must not count as due either.
    refresh(service, t0 - std::chrono::seconds(5));
    EXPECT_EQ(server.requestCount(), 2u);

    // A 503 with a good body keeps the old reading and records the failure;
    // a 204 fails in decoding.
    server.on("GET", anthropic, ScriptedResponse::json(503, doc("none", "All good")));
    server.on("GET", openai, ScriptedResponse::text(204, ""));
    // Exactly 900 s is already due: two earlier requests plus two new ones make 4.
    refresh(service, t0 + std::chrono::seconds(900));
    EXPECT_EQ(server.requestCount(), 4u);
    const auto a = service.state(ProviderStatusFeed::anthropic);
    // The 503 body said "none" and "All good", so the old values show that the body of a failed
    // answer is not taken over.
    EXPECT_EQ(a.indicator, ProviderStatusIndicator::minor);
    EXPECT_EQ(a.description, "Elevated errors");
    // The time of the last good reading stays at t0 although an attempt was made at t0 + 900 s.
    EXPECT_EQ(a.lastFetched, t0);
    EXPECT_TRUE(a.fetchError);
    EXPECT_TRUE(service.state(ProviderStatusFeed::openAI).fetchError);
}

// Covers two things at once: the transport's own limit ends a stalled request, and a tick that
// comes in meanwhile starts no second one.
TEST_F(StatusServiceTest, ASilentServerEndsWithinTheTimeOutAndIsNotFetchedTwice) {
    ScriptedResponse silent = ScriptedResponse::json(200, doc("none", "ok"));
    silent.delay = std::chrono::milliseconds(10'000);
    server.on("GET", anthropic, silent);
    server.on("GET", openai, ScriptedResponse::json(200, doc("none", "ok")));
    CurlProviderStatusTransport::Options options;
    // 500 ms is far below the server's 10 s delay, so the first feed can end only by timing out.
    options.timeout = std::chrono::milliseconds(500);
    options.caFile = server.caFilePath();
    ProviderStatusService service(std::make_shared<CurlProviderStatusTransport>(options));
    const Date t0 = dateNow();
    bool first = false;
    service.refreshIfNeeded(t0, [&] { first = true; });
    // A minute's tick while the first refresh waits fetches nothing: the
    // feed in flight and the one still queued behind it were both marked.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
    // The wait above makes sure the first request has reached the server, so this tick really
    // overlaps it.
    bool second = false;
    // The callback must run even when nothing is due; a caller waiting on it would otherwise hang.
    service.refreshIfNeeded(t0 + std::chrono::seconds(60), [&] { second = true; });
    // Shorter than the 10 s delay, so a transport that sat out the silent answer would fail here.
    QDeadlineTimer deadline(8'000);
    while (!(first && second) && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(server.requestsFor(anthropic).size(), 1u);
    EXPECT_EQ(server.requestsFor(openai).size(), 1u);
    EXPECT_TRUE(service.state(ProviderStatusFeed::anthropic).fetchError);
    // Both attempts count from the first pass: 900 s after it both are due
    // again (an attempt time written back by the tick would hold one back).
    server.on("GET", anthropic, ScriptedResponse::json(200, doc("none", "ok")));
    // This is 900 s after the first pass but only 840 s after the tick, so counting from the tick
    // would leave a feed at one request.
    refresh(service, t0 + std::chrono::seconds(900));
    EXPECT_EQ(server.requestsFor(anthropic).size(), 2u);
    EXPECT_EQ(server.requestsFor(openai).size(), 2u);
}

// Slugs match by their beginning and without regard to case: "ANTHROPIC-api" is found, "my-claude"
// is not. Sharing the letters "open" is not enough for "openrouter-api".
TEST(ProviderStatusFeeds, SlugTableAndDecoding) {
    struct Case {
        const char* slug;
        std::optional<ProviderStatusFeed> feed;
    } cases[] = {{"claude-subscription", ProviderStatusFeed::anthropic},
                 {"ANTHROPIC-api", ProviderStatusFeed::anthropic},
                 {"chatgpt-subscription", ProviderStatusFeed::openAI},
                 {"codex-cli", ProviderStatusFeed::openAI},
                 {"openai-api", ProviderStatusFeed::openAI},
                 {"openrouter-api", std::nullopt},
                 {"my-claude", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ProviderStatusService::feedForProviderSlug(c.slug), c.feed) << c.slug;
    // A known indicator without a description is rejected as a whole, not read with an empty text.
    EXPECT_THROW(ProviderStatusService::decodeStatus(R"({"status":{"indicator":"none"}})"), std::runtime_error);
    EXPECT_THROW(ProviderStatusService::decodeStatus("not json"), std::runtime_error);
    EXPECT_EQ(ProviderStatusService::decodeStatus(doc("critical", "x")),
              (ProviderStatusSnapshot{ProviderStatusIndicator::critical, "x"}));
}

}  // namespace
}  // namespace corvane
