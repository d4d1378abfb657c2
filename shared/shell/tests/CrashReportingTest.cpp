#include "testing/https_test_server.h"
#include "shared/shell/CrashLogWriter.h"
#include "shared/shell/CrashReporting.h"
#include "shared/shell/tests/test_storage.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace corvane;
namespace CRS = CrashReportingSetup;
using Config = CRS::RuntimeConfiguration;
using nlohmann::json;

namespace {

TEST(CrashConfiguration, Validation) {
    struct Row {
        std::optional<std::string> endpoint, release, environment;
        bool valid;
    };
    const Row rows[] = {
        {"https://crash.example/api/1", "1.0", "prod", true},
        {"  https://crash.example/api/1\n", " 1.0 ", "prod\n", true},
        {"http://crash.example/api/1", "1.0", "prod", false},
        {"https://crash.example/api/1", std::nullopt, "prod", false},
        {"https://crash.example/api/1", "  ", "prod", false},
        {"https://crash.example/api/1", "$(MARKETING_VERSION)", "prod", false},
        {"https://crash.example/a\x01pi", "1.0", "prod", false},
        {"https://crash.example/api/1", "1.0", std::nullopt, false},
        {std::nullopt, "1.0", "prod", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.endpoint.value_or("<none>") + " / " + r.release.value_or("<none>"));
        EXPECT_EQ(Config::validated(r.endpoint, r.release, r.environment).has_value(), r.valid);
    }
    EXPECT_EQ(Config::validated("  https://c.example/x\n", " 1.0 ", "prod"),
              (Config{"https://c.example/x", "1.0", "prod"}));
}

TEST(CrashConfiguration, EnvironmentWinsOverInfoDictionary) {
    std::map<std::string, std::string> env = {{CRS::endpointKey, "https://env.example/x"}};
    std::map<std::string, std::string> info = {{CRS::endpointKey, "https://info.example/x"},
                                               {CRS::releaseKey, "2.0"},
                                               {CRS::environmentKey, "beta"}};
    auto lookup = [](const std::map<std::string, std::string>& m) {
        return [&m](const std::string& k) -> std::optional<std::string> {
            auto it = m.find(k);
            return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    };
    EXPECT_EQ(CRS::configurationFrom(lookup(env), lookup(info)), (Config{"https://env.example/x", "2.0", "beta"}));
    EXPECT_EQ(CRS::configurationFrom(lookup(env), {}), std::nullopt);
}

TEST(CrashConfiguration, VerificationIdentifier) {
    EXPECT_EQ(CRS::verificationIdentifier(std::string("0F8FAD5B-D9CB-469F-A165-70867728950E")),
              "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(CRS::verificationIdentifier(std::string("not-a-uuid")), std::nullopt);
    EXPECT_EQ(CRS::verificationIdentifier(std::string("0f8fad5bd9cb469fa16570867728950e")), std::nullopt);
    EXPECT_EQ(CRS::verificationIdentifier(std::nullopt), std::nullopt);
}

TEST(CrashFilters, Breadcrumbs) {
    CrashBreadcrumb clean{CrashLevel::info, "refresh", "refreshed 3 providers", json::object(), 0};
    EXPECT_TRUE(CRS::filterBreadcrumb(clean));
    CrashBreadcrumb deepPath = clean;
    deepPath.data = {{"a", {{"b", json::array({"x", "/Users/alice/file"})}}}};
    EXPECT_FALSE(CRS::filterBreadcrumb(deepPath));
    CrashBreadcrumb linuxPath = clean;
    linuxPath.message = "opened /home/alice/.local/share/x";
    EXPECT_FALSE(CRS::filterBreadcrumb(linuxPath));
    CrashBreadcrumb secretKey = clean;
    secretKey.data = {{"Authorization", 1}};
    EXPECT_FALSE(CRS::filterBreadcrumb(secretKey));
}

CrashEvent sampleEvent() {
    CrashEvent e;
    e.level = CrashLevel::error;
    e.user = json{{"id", "u"}};
    e.serverName = "host";
    e.request = json{{"url", "x"}};
    e.contexts = {{"Device", json{{"model", "x"}}}, {"os", json{{"name", "Linux"}}}};
    e.tags = {{"Device", "x"}, {"hostname", "h"}, {"release", "1"}};
    e.message = CrashMessage{"[refresh] failed", "[refresh] failed", {}};
    e.breadcrumbs = {{CrashLevel::info, "a", "clean", nullptr, 0}, {CrashLevel::info, "a", "cookie=1", nullptr, 0}};
    return e;
}

TEST(CrashFilters, EventsLosePersonalData) {
    auto kept = CRS::filterEvent(sampleEvent());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->user || kept->serverName || kept->request);
    EXPECT_EQ(kept->contexts.size(), 1u);
    EXPECT_TRUE(kept->contexts.count("os"));
    EXPECT_EQ(kept->tags, (std::map<std::string, std::string>{{"release", "1"}}));
    EXPECT_EQ(kept->breadcrumbs.size(), 2u);  // an error with a clean message keeps all

    CrashEvent crash = sampleEvent();
    crash.level = CrashLevel::fatal;
    crash.message.reset();
    kept = CRS::filterEvent(crash);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->breadcrumbs.size(), 1u);
    EXPECT_EQ(kept->breadcrumbs[0].message, "clean");

    CrashEvent secretException = sampleEvent();
    secretException.exceptions.push_back({"E", std::string("BEARER xyz"), std::nullopt, std::nullopt});
    EXPECT_FALSE(CRS::filterEvent(secretException));

    CrashEvent pathParam = sampleEvent();
    pathParam.message->params = {"/tmp/corvane/x"};
    EXPECT_FALSE(CRS::filterEvent(pathParam));
}

TEST(CrashReportClientTest, PostsFilteredJsonOverVerifiedHttps) {
    corvane::testing::HttpsTestServer server;
    server.on("POST", "/api/1/events", corvane::testing::ScriptedResponse::json(200, "{}"));
    CrashReportClient::Options options;
    options.configuration = Config{server.baseUrl() + "/api/1/events", "1.2.3", "test"};
    options.caFile = server.caFilePath();
    CrashReportClient client(options);

    client.addBreadcrumb(CrashLevel::info, "app", "started");
    client.addBreadcrumb(CrashLevel::info, "app", "read /home/alice/x");  // dropped
    const std::string id = client.captureMessage("Corvane monitoring verification", CrashLevel::info,
                                                 {{"verification_id", "abc"}, {"hostname", "h"}});
    client.captureMessage("[app] token=abc leaked", CrashLevel::error);  // dropped by the filter
    ASSERT_TRUE(client.flush(std::chrono::seconds(30)));
    EXPECT_EQ(client.failedSends(), 0u);

    const auto requests = server.requestsFor("/api/1/events");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const json body = json::parse(requests[0].body);
    EXPECT_EQ(body["event_id"], id);
    EXPECT_EQ(body["level"], "info");
    EXPECT_EQ(body["release"], "1.2.3");
    EXPECT_EQ(body["environment"], "test");
    EXPECT_EQ(body["message"]["formatted"], "Corvane monitoring verification");
    EXPECT_EQ(body["tags"], json({{"verification_id", "abc"}}));
    ASSERT_EQ(body["breadcrumbs"]["values"].size(), 1u);
    EXPECT_EQ(body["breadcrumbs"]["values"][0]["message"], "started");
}

TEST(CrashReportClientTest, UntrustedCertificateIsNotSent) {
    corvane::testing::HttpsTestServer server;
    server.on("POST", "/e", corvane::testing::ScriptedResponse::json(200, "{}"));
    CrashReportClient::Options options;
    options.configuration = Config{server.baseUrl() + "/e", "1", "test"};  // no CA: verification must fail
    CrashReportClient client(options);
    client.captureMessage("hello", CrashLevel::error);
    ASSERT_TRUE(client.flush(std::chrono::seconds(30)));
    EXPECT_EQ(client.failedSends(), 1u);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(CrashLog, ComposedText) {
    const auto t = std::chrono::system_clock::time_point{} + std::chrono::seconds(1714564800);  // 2024-05-01 12:00 UTC
    EXPECT_EQ(CrashLogWriter::composeText(t, "std::runtime_error", std::string("boom"), {"#0 a", "#1 b"}),
              "[2024-05-01 12:00:00 +0000] std::runtime_error: boom\n#0 a\n#1 b\n");
    EXPECT_EQ(CrashLogWriter::composeText(t, "Oops", std::nullopt, {}), "[2024-05-01 12:00:00 +0000] Oops: -\n\n");
}

std::vector<std::filesystem::path> crashFiles() {
    const auto folder = CorvaneStorageContext::current().applicationSupportURL({"dev.fennory.corvane.mac", "crashes"});
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.path().filename().string()[0] != '.') out.push_back(e.path());
    }
    return out;
}

// Runs `body` in a child process and waits for it to end.
template <class F>
int inChild(F body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class CrashFiles : public ::testing::TestWithParam<bool> {};

TEST_P(CrashFiles, UncaughtExceptionInChild) {
    shell_test::useIsolatedStorage();
    const bool optedIn = GetParam();
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    ASSERT_EQ(defaults.setBool(CrashLogWriter::optInKey, optedIn), platform::DefaultsStatus::ok);

    const int status = inChild([] {
        CrashLogWriter::installIfOptedIn();
        // Outside the test body, so nothing catches it.
        std::thread([] { throw std::runtime_error("boom at launch"); }).join();
    });
    EXPECT_TRUE(WIFSIGNALED(status));

    const auto files = crashFiles();
    if (!optedIn) {
        EXPECT_TRUE(files.empty());
        return;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("[0-9]+\\.txt")));
    std::ifstream in(files[0]);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(std::regex_search(text.str(), std::regex("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000\\] "
                                                          "std::runtime_error: boom at launch\n")))
        << text.str();
    EXPECT_EQ(text.str().back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(OptIn, CrashFiles, ::testing::Bool());

TEST(CrashLog, OptInSwitchedOffAfterInstallWritesNothing) {
    shell_test::useIsolatedStorage();
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    ASSERT_EQ(defaults.setBool(CrashLogWriter::optInKey, true), platform::DefaultsStatus::ok);
    inChild([] {
        CrashLogWriter::installIfOptedIn();
        auto d = CorvaneStorageContext::current().standardDefaults();
        d.setBool(CrashLogWriter::optInKey, false);
        std::thread([] { throw std::logic_error("late"); }).join();
    });
    EXPECT_TRUE(crashFiles().empty());
}

TEST(CrashLog, FatalSignalLeavesFile) {
    shell_test::useIsolatedStorage();
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    ASSERT_EQ(defaults.setBool(CrashLogWriter::optInKey, true), platform::DefaultsStatus::ok);
    const int status = inChild([] {
        CrashLogWriter::installIfOptedIn();
        raise(SIGSEGV);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const auto files = crashFiles();
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0]);
    std::string first;
    std::getline(in, first);
    EXPECT_TRUE(std::regex_match(first, std::regex("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000\\] SIGSEGV: -")))
        << first;
}

}  // namespace
