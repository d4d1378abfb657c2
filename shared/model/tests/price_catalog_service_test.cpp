#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>

#include "testing/https_test_server.h"
#include "testing/test_root.h"
#include "shared/model/PlanCatalog.h"
#include "shared/model/PriceCatalogService.h"
#include "shared/storage/CorvaneStorageContext.h"

using namespace corvane;
using corvane::testing::HttpsTestServer;
using corvane::testing::ScriptedResponse;
using nlohmann::json;
using Outcome = PriceCatalogService::RefreshOutcome;

namespace {

constexpr const char* kPath = "/v1/pricing/catalog";

std::string catalogBody(const std::string& prices, const std::string& currency = "USD", const std::string& version = "7") {
    return R"({"version":)" + version + R"(,"updatedAt":"2026-05-01","currency":")" + currency +
           R"(","prices":)" + prices + "}";
}

class PriceCatalogServiceTest : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        clockNow = *parseIsoDate("2026-06-01T10:00:00Z");
        defaultsFolder = makeTempDir("defaults");
    }

    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("pricing", QString::fromStdString(defaultsFolder.string()));
    }

    std::unique_ptr<PriceCatalogService> service(const std::string& url) {
        PriceCatalogService::Options options;
        options.caFile = server.caFilePath();
        options.clock = [this] { return clockNow; };
        return std::make_unique<PriceCatalogService>(defaults(), url, options);
    }

    std::unique_ptr<PriceCatalogService> service() { return service(server.baseUrl() + kPath); }

    Outcome serve(PriceCatalogService& s, ScriptedResponse response) {
        server.on("GET", kPath, std::move(response));
        return s.refresh();
    }

    HttpsTestServer server;
    Date clockNow{};
    std::filesystem::path defaultsFolder;
};

}  // namespace

TEST_F(PriceCatalogServiceTest, ValidCatalogueIsCachedWithItsKeys) {
    auto s = service();
    ASSERT_EQ(serve(*s, ScriptedResponse::json(200, catalogBody(R"({"claudePro":25,"futureTier":3.5,"chatgptGo":0})"))),
              Outcome::stored);
    auto requests = server.requestsFor(kPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_FALSE(requests[0].header("Authorization"));

    EXPECT_EQ(s->remotePrice("claudePro"), 25.0);
    EXPECT_EQ(s->remotePrice("chatgptGo"), 0.0);
    EXPECT_EQ(s->remotePrice("futureTier"), 3.5);
    EXPECT_FALSE(s->remotePrice("claudeMax5x"));

    auto stored = defaults().dataValue(PriceCatalogService::userDefaultsKey);
    ASSERT_TRUE(stored);
    auto record = json::parse(stored->toStdString());
    EXPECT_EQ(record["version"], 7);
    EXPECT_EQ(record["fetchedAt"], "2026-06-01T10:00:00Z");
    EXPECT_EQ(record["prices"], json::parse(R"({"claudePro":25,"futureTier":3.5,"chatgptGo":0})"));

    // A later process reads the same record.
    auto reader = service();
    auto catalog = reader->currentCatalog();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(*catalog, *s->currentCatalog());
}

TEST_F(PriceCatalogServiceTest, RefusedResponsesLeaveTheStoredCatalogue) {
    auto s = service();
    ASSERT_EQ(serve(*s, ScriptedResponse::json(200, catalogBody(R"({"claudePro":21})"))), Outcome::stored);
    const auto before = s->currentCatalog();
    struct Case {
        const char* name;
        ScriptedResponse response;
        Outcome expected;
    };
    const Case cases[] = {
        {"lower-case currency", ScriptedResponse::json(200, catalogBody(R"({"claudePro":9})", "usd")), Outcome::rejected},
        {"price above 1000", ScriptedResponse::json(200, catalogBody(R"({"claudePro":1000.01})")), Outcome::rejected},
        {"negative price", ScriptedResponse::json(200, catalogBody(R"({"claudePro":9,"chatgptGo":-1})")), Outcome::rejected},
        {"huge price", ScriptedResponse::json(200, catalogBody(R"({"claudePro":1e999})")), Outcome::rejected},
        {"string price", ScriptedResponse::json(200, catalogBody(R"({"claudePro":"9"})")), Outcome::rejected},
        {"empty prices", ScriptedResponse::json(200, catalogBody("{}")), Outcome::rejected},
        {"fractional version", ScriptedResponse::json(200, catalogBody(R"({"claudePro":9})", "USD", "1.5")),
         Outcome::rejected},
        {"no updatedAt", ScriptedResponse::json(200, R"({"version":1,"currency":"USD","prices":{"claudePro":9}})"),
         Outcome::rejected},
        {"not json", ScriptedResponse::text(200, "<html>"), Outcome::rejected},
        {"array", ScriptedResponse::json(200, "[]"), Outcome::rejected},
        {"304", ScriptedResponse::json(304, ""), Outcome::badStatus},
        {"404", ScriptedResponse::json(404, catalogBody(R"({"claudePro":9})")), Outcome::badStatus},
        {"oversized", ScriptedResponse::json(200, std::string(PriceCatalogService::maximumBodyBytes + 10, ' ')),
         Outcome::transportError},
    };
    for (const auto& c : cases) {
        clockNow += std::chrono::minutes(1);
        EXPECT_EQ(serve(*s, c.response), c.expected) << c.name;
        EXPECT_EQ(s->currentCatalog(), before) << c.name;
        EXPECT_EQ(service()->currentCatalog(), before) << c.name;  // the stored record too
    }
}

TEST_F(PriceCatalogServiceTest, BoundaryPricesAndLowerVersionsAreAccepted) {
    auto s = service();
    ASSERT_EQ(serve(*s, ScriptedResponse::json(200, catalogBody(R"({"claudePro":1000,"chatgptGo":0})", "USD", "9"))),
              Outcome::stored);
    EXPECT_EQ(s->remotePrice("claudePro"), 1000.0);
    ASSERT_EQ(serve(*s, ScriptedResponse::json(200, catalogBody(R"({"claudePro":30})", "USD", "2"))), Outcome::stored);
    EXPECT_EQ(s->currentCatalog()->version, 2);
    EXPECT_EQ(s->remotePrice("claudePro"), 30.0);
    EXPECT_FALSE(s->remotePrice("chatgptGo"));
}

TEST_F(PriceCatalogServiceTest, CacheExpiresAtThirtyDays) {
    auto s = service();
    ASSERT_EQ(serve(*s, ScriptedResponse::json(200, catalogBody(R"({"claudePro":25})"))), Outcome::stored);
    const Date fetched = clockNow;
    clockNow = fetched + std::chrono::hours(29 * 24 + 23);
    EXPECT_EQ(s->remotePrice("claudePro"), 25.0);
    clockNow = fetched + std::chrono::hours(30 * 24);
    EXPECT_FALSE(s->remotePrice("claudePro"));
    EXPECT_FALSE(s->currentCatalog());
    // Expired, not deleted.
    EXPECT_TRUE(defaults().dataValue(PriceCatalogService::userDefaultsKey));
    clockNow = fetched - std::chrono::hours(24);  // fetched "in the future"
    EXPECT_EQ(s->remotePrice("claudePro"), 25.0);
}

TEST_F(PriceCatalogServiceTest, CachedCatalogueAnswersWhileTheNetworkIsDown) {
    ASSERT_EQ(serve(*service(), ScriptedResponse::json(200, catalogBody(R"({"claudePro":25})"))), Outcome::stored);
    server.stop();
    auto offline = service();
    EXPECT_EQ(offline->refresh(), Outcome::transportError);
    EXPECT_EQ(offline->remotePrice("claudePro"), 25.0);
}

TEST_F(PriceCatalogServiceTest, DamagedRecordCountsAsNoCatalogue) {
    for (const char* record : {"not json", R"({"version":1,"prices":{}})",
                               R"({"version":1,"fetchedAt":"2026-06-01T10:00:00Z","prices":{"claudePro":-4}})"}) {
        ASSERT_EQ(defaults().setData(PriceCatalogService::userDefaultsKey, QByteArray(record)),
                  platform::DefaultsStatus::ok);
        EXPECT_FALSE(service()->currentCatalog()) << record;
    }
}

TEST_F(PriceCatalogServiceTest, OnlyHttpsIsEverContacted) {
    HttpsTestServer plain(HttpsTestServer::Options{false, 1});
    plain.on("GET", kPath, ScriptedResponse::json(200, catalogBody(R"({"claudePro":1})")));
    EXPECT_EQ(service(plain.baseUrl() + kPath)->refresh(), Outcome::notHttps);
    EXPECT_EQ(service("HTTPS://127.0.0.1:1/x")->refresh(), Outcome::notHttps);
    EXPECT_EQ(service("127.0.0.1/x")->refresh(), Outcome::notHttps);

    // A redirect to plain http is not followed.
    ScriptedResponse redirect = ScriptedResponse::text(302, "");
    redirect.headers.push_back({"Location", plain.baseUrl() + kPath});
    auto s = service();
    EXPECT_EQ(serve(*s, redirect), Outcome::transportError);
    EXPECT_EQ(plain.requestCount(), 0u);
    EXPECT_FALSE(s->currentCatalog());
}

TEST_F(PriceCatalogServiceTest, VerificationStaysOnWithoutTheTestCa) {
    PriceCatalogService untrusting(defaults(), server.baseUrl() + kPath, {});
    server.on("GET", kPath, ScriptedResponse::json(200, catalogBody(R"({"claudePro":1})")));
    EXPECT_EQ(untrusting.refresh(), Outcome::transportError);
    EXPECT_FALSE(untrusting.currentCatalog());
}

TEST_F(PriceCatalogServiceTest, SharedInstanceUsesTestOverridesAndFeedsTierPrices) {
    setenv(PriceCatalogService::testBaseUrlEnvironmentKey, server.baseUrl().c_str(), 1);
    setenv(PriceCatalogService::testCaFileEnvironmentKey, server.caFilePath().c_str(), 1);
    EXPECT_EQ(PriceCatalogService::defaultCatalogUrl(), server.baseUrl() + kPath);
    server.on("GET", kPath, ScriptedResponse::json(200, catalogBody(R"({"claudePro":17.5})")));
    EXPECT_DOUBLE_EQ(plan_tier::resolvedMonthlyPriceUSD(SubscriptionPlanTier::claudePro), 20);
    ASSERT_EQ(PriceCatalogService::shared().refresh(), Outcome::stored);
    EXPECT_DOUBLE_EQ(plan_tier::resolvedMonthlyPriceUSD(SubscriptionPlanTier::claudePro), 17.5);
    EXPECT_TRUE(CorvaneStorageContext::current().standardDefaults().dataValue(PriceCatalogService::userDefaultsKey));
}

TEST(PriceCatalogValidationTest, PriceRule) {
    EXPECT_TRUE(PriceCatalogService::validatedPrices({{"a", 0.0}, {"b", -0.0}, {"c", 1000.0}}));
    EXPECT_FALSE(PriceCatalogService::validatedPrices({{"a", 1000.01}}));
    EXPECT_FALSE(PriceCatalogService::validatedPrices({{"a", -1}}));
    EXPECT_FALSE(PriceCatalogService::validatedPrices({{"a", std::numeric_limits<double>::quiet_NaN()}}));
    EXPECT_EQ(PriceCatalogService::validate(catalogBody(R"({"a":1})", "EUR")).reason,
              PriceCatalogService::RejectReason::currencyNotUSD);
}
