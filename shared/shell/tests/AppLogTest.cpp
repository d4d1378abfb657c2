#include "platform/base/system_log.h"
#include "shared/onboarding/ProviderFeedback.h"
#include "shared/settings/SettingsFormatting.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/BuildNumber.h"
#include "shared/shell/CaptureThrottle.h"

#include <gtest/gtest.h>

#include <syslog.h>

#include <mutex>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

struct RedactCase {
    std::string input;
    std::string expected;
};

class RedactTable : public ::testing::TestWithParam<RedactCase> {};

TEST_P(RedactTable, Sanitises) { EXPECT_EQ(AppLog::redact(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Words, RedactTable,
    ::testing::Values(
        RedactCase{"api_key_len=40 ok", "api_key_len=<redacted> ok"},
        RedactCase{"open /var/folders/x/y.json failed", "open <path> failed"},
        RedactCase{"open /Var/folders/x failed", "open /Var/folders/x failed"},
        RedactCase{"read /home/alice/.config/corvane/state.json", "read <path>"},
        RedactCase{"cd /root/x /tmp/y /run/user/0/bus", "cd <path> <path> <path>"},
        RedactCase{"Authorization: Bearer abc", "<redacted> <redacted> <redacted>"},
        RedactCase{"Authorization: Bearer eyJhbGciOi.x.y", "<redacted> <redacted> <redacted>"},
        RedactCase{"key sk-ant-123 rejected", "key <redacted> rejected"},
        RedactCase{"token_len=12, ok", "token_len=<redacted>, ok"},
        RedactCase{"x_len=12abc", "x_len=12abc"},
        RedactCase{"a\tb\n\nc   d\r", "a b c d"},
        RedactCase{"", ""},
        RedactCase{" \t ", ""}));

// The value after a secret-bearing keyword or key, and values of the
// providers' and the LAN daemon's secret shapes.
constexpr const char* kDaemonToken =
    "M2YyYTljOjE3NzUwMDAwMDA6MmQ3MTE2NDJiNzI2YjA0NDAxNjI3Y2E5ZmJhYzMyZjVjODUzMGZiMTkwM2NjNGRiMDIyNTg3MTc5MjFhNDg4MQ==";

INSTANTIATE_TEST_SUITE_P(
    Secrets, RedactTable,
    ::testing::Values(
        RedactCase{"password: hunter2 rejected", "<redacted> <redacted> rejected"},
        RedactCase{"token: abc123 refreshed", "token: <redacted> refreshed"},
        RedactCase{"token = abc123", "token = <redacted>"},
        RedactCase{"key=abc123 ok", "<redacted> ok"},
        RedactCase{"pin: 123456 shown", "pin: <redacted> shown"},
        RedactCase{R"(body {"access_token":"abc123","expires_in":3600})", "body <redacted>"},
        RedactCase{R"("refresh_token": "abc123", "scope": "x")", R"("refresh_token": <redacted> "scope": "x")"},
        RedactCase{"Authorization: Basic dXNlcjpwYXNz end", "<redacted> <redacted> <redacted> end"},
        RedactCase{"sent sk-proj-abc, sk-ant-api03-x and sk-or-v1-y", "sent <redacted> <redacted> and <redacted>"},
        RedactCase{std::string("session ") + kDaemonToken + " expired", "session <redacted> expired"},
        RedactCase{std::string("Authorization: Bearer ") + kDaemonToken, "<redacted> <redacted> <redacted>"},
        // Not secrets: ordinary keys and words stay readable.
        RedactCase{"window_key=five_hour monkey=3 token refresh failed",
                   "window_key=five_hour monkey=3 token refresh failed"},
        // Presence flags, counts and kinds say nothing of the secret they
        // are named after; a number under another name may be one.
        RedactCase{"claude refresh: cookie_present=true org_present=false",
                   "claude refresh: cookie_present=true org_present=false"},
        RedactCase{"chatgpt refresh: token_present=true refresh_present=false account_id_present=true",
                   "chatgpt refresh: token_present=true refresh_present=false account_id_present=true"},
        RedactCase{"claude refresh: no cookie/org - state (a) blank Connect placeholder",
                   "claude refresh: no cookie/org - state (a) blank Connect placeholder"},
        RedactCase{"cookie_count=3 secret_count=1 api_key_present=false", "cookie_count=3 secret_count=1 api_key_present=false"},
        RedactCase{"pin=123456 token=12345 cookie=1 cookie_count=x", "<redacted> <redacted> <redacted> <redacted>"},
        RedactCase{"cookie_present=maybe Cookie/Org cookie/ sk-a/b eyj/x9", "<redacted> <redacted> <redacted> <redacted> <redacted>"},
        RedactCase{"Bearer x_present=true", "<redacted> <redacted>"}));

TEST(Redact, LengthLimit) {
    const std::string exact(4000, 'a');
    EXPECT_EQ(AppLog::redact(exact), exact);

    // 4001 characters: cut at the last whitespace inside the first 4000.
    std::string words = std::string(3000, 'a') + " " + std::string(1000, 'b');
    EXPECT_EQ(AppLog::redact(words), std::string(3000, 'a') + " <truncated>");

    EXPECT_EQ(AppLog::redact(std::string(5000, 'x')), "<truncated>");

    // Characters, not bytes: 4000 two-byte letters are not cut.
    std::string polish;
    for (int i = 0; i < 4000; ++i) polish += "\xC5\x82";  // ł
    EXPECT_EQ(AppLog::redact(polish), polish);
}

TEST(AppLogLevels, RawValuesAndMappings) {
    struct Row {
        AppLogLevel level;
        const char* raw;
        int priority;
        CrashLevel crash;
        bool captured;
    };
    const Row rows[] = {
        {AppLogLevel::debug, "debug", LOG_DEBUG, CrashLevel::debug, false},
        {AppLogLevel::info, "info", LOG_INFO, CrashLevel::info, false},
        {AppLogLevel::notice, "notice", LOG_NOTICE, CrashLevel::info, false},
        {AppLogLevel::error, "error", LOG_ERR, CrashLevel::error, true},
        {AppLogLevel::fault, "fault", LOG_CRIT, CrashLevel::fatal, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(toRawValue(r.level), r.raw);
        EXPECT_EQ(appLogLevelFromRawValue(r.raw), r.level);
        EXPECT_EQ(journalPriorityFor(r.level), r.priority);
        EXPECT_EQ(crashLevelFor(r.level), r.crash);
        EXPECT_EQ(isCapturedAsEvent(r.level), r.captured);
    }
    EXPECT_FALSE(appLogLevelFromRawValue("warning"));
    EXPECT_FALSE(appLogLevelFromRawValue("Error"));
}

TEST(CaptureThrottleTest, KeyIgnoresNumbers) {
    EXPECT_EQ(CaptureThrottle::key("refresh", "HTTP 503 after 12 ms"), "refresh|HTTP # after # ms");
    EXPECT_EQ(CaptureThrottle::key("refresh", "HTTP 429 after 7 ms"), "refresh|HTTP # after # ms");
    // Non-ASCII digits count as numbers too.
    EXPECT_EQ(CaptureThrottle::key("c", "x\xD9\xA3\xD9\xA4y"), "c|x#y");
    const std::string longCategory(239, 'c');
    EXPECT_EQ(CaptureThrottle::key(longCategory, "message"), longCategory + "|");
    EXPECT_EQ(CaptureThrottle::key("c", std::string(500, 'm')).size(), 240u);
}

TEST(CaptureThrottleTest, OnePerShapePerWindow) {
    CaptureThrottle::State state;
    const auto t0 = CaptureThrottle::Clock::time_point{} + 1000h;
    EXPECT_TRUE(CaptureThrottle::shouldCapture("refresh", "failed 1", t0, state));
    EXPECT_FALSE(CaptureThrottle::shouldCapture("refresh", "failed 2", t0 + 21599s, state));
    EXPECT_TRUE(CaptureThrottle::shouldCapture("other", "failed 2", t0 + 1s, state));
    EXPECT_TRUE(CaptureThrottle::shouldCapture("refresh", "failed 3", t0 + 21600s, state));
    // The clock went back: admitted again and the time reset.
    EXPECT_TRUE(CaptureThrottle::shouldCapture("refresh", "failed 4", t0, state));
    EXPECT_FALSE(CaptureThrottle::shouldCapture("refresh", "failed 5", t0 + 1s, state));
}

TEST(CaptureThrottleTest, BoundEvictsOldestOrExpired) {
    const auto t0 = CaptureThrottle::Clock::time_point{} + 1000h;
    CaptureThrottle::State state;
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(CaptureThrottle::shouldCapture("c" + std::string(i + 1, 'x'), "m", t0 + std::chrono::seconds(i), state));
    }
    EXPECT_TRUE(CaptureThrottle::shouldCapture("new", "m", t0 + 300s, state));
    EXPECT_EQ(state.lastCapture.size(), 256u);
    EXPECT_FALSE(state.lastCapture.count(CaptureThrottle::key("cx", "m")));  // the earliest went
    EXPECT_TRUE(state.lastCapture.count(CaptureThrottle::key("cxx", "m")));

    // Expired keys go first; nothing fresh is evicted.
    CaptureThrottle::State aged;
    for (int i = 0; i < 10; ++i) aged.lastCapture["old" + std::to_string(i)] = t0;
    for (int i = 0; i < 246; ++i) aged.lastCapture["fresh" + std::to_string(i)] = t0 + 21000s;
    EXPECT_TRUE(CaptureThrottle::shouldCapture("new", "m", t0 + 21600s, aged));
    EXPECT_EQ(aged.lastCapture.size(), 247u);
}

struct RecordingSink : CrashReportSink {
    std::mutex m;
    std::vector<std::pair<CrashLevel, std::string>> breadcrumbs;
    std::vector<std::pair<CrashLevel, std::string>> captured;
    void addBreadcrumb(CrashLevel level, const std::string& category, const std::string& message) override {
        std::lock_guard g(m);
        breadcrumbs.emplace_back(level, category + ":" + message);
    }
    void captureMessage(const std::string& text, CrashLevel level) override {
        std::lock_guard g(m);
        captured.emplace_back(level, text);
    }
};

TEST(AppLogCall, FeedsJournalDiagnosticsAndCrashSinks) {
    platform::ScopedLogCapture journal;
    auto sink = std::make_shared<RecordingSink>();
    AppLog::setCrashReportSink(sink);
    std::vector<std::string> diagnostics;
    AppLog::setDiagnosticsSink([&](AppLogLevel level, const std::string& category, const std::string& message) {
        diagnostics.push_back(std::string(toRawValue(level)) + " " + category + " " + message);
    });
    AppLog::resetCaptureThrottle();

    AppLog::notice("saved /home/alice/x", "app");
    AppLog::error("refresh failed status=503", "refresh");
    AppLog::error("refresh failed status=502", "refresh");
    AppLog::fault("store broken", "app");

    const auto entries = journal.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].level, platform::LogLevel::Notice);
    EXPECT_EQ(entries[0].subsystem, "dev.fennory.corvane");
    EXPECT_EQ(entries[0].category, "app");
    EXPECT_EQ(entries[0].message, "saved <path>");
    EXPECT_EQ(entries[3].level, platform::LogLevel::Fault);

    ASSERT_EQ(diagnostics.size(), 4u);  // no QCoreApplication: handed over at once
    EXPECT_EQ(diagnostics[0], "notice app saved <path>");

    ASSERT_EQ(sink->breadcrumbs.size(), 4u);
    EXPECT_EQ(sink->breadcrumbs[0].first, CrashLevel::info);
    // Two same-shape errors: one event; the fault is its own shape.
    ASSERT_EQ(sink->captured.size(), 2u);
    EXPECT_EQ(sink->captured[0], std::make_pair(CrashLevel::error, std::string("[refresh] refresh failed status=503")));
    EXPECT_EQ(sink->captured[1], std::make_pair(CrashLevel::fatal, std::string("[app] store broken")));

    AppLog::setCrashReportSink(nullptr);
    AppLog::setDiagnosticsSink(nullptr);
}

// The launch line, the feedback report and the Diagnostics version line
// name the build the configure numbered, never "?".
TEST(AppLogCall, LaunchLineAndVersionLinesNameTheBuildNumber) {
    const std::string& build = buildNumber();
    EXPECT_FALSE(build.empty());
    EXPECT_EQ(build.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._+-"),
              std::string::npos)
        << build;

    platform::ScopedLogCapture journal;
    AppLog::logLaunch();
    const auto entries = journal.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, platform::LogLevel::Info);
    EXPECT_EQ(entries[0].category, "app");
    EXPECT_EQ(entries[0].message, "app launched (v? build " + build + ")");

    EXPECT_EQ(ProviderFeedback::currentVersions().build, QString::fromStdString(build));
    EXPECT_EQ(SettingsFormatting::appVersionString(), "0.2.1 \u00b7 build " + build);
}

}  // namespace
