// Usage windows from the subscription reports: labels, keys, lengths,
// scaling, notes and the passed-reset case.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/refresh/RefreshFormat.h"
#include "app/refresh/WindowMapping.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
namespace UR = refresh;

// Every reset time in these tests is read against this fixed noon in UTC, so a result doesn't
// depend on the machine's clock.
const Date now = *parseIsoDate("2026-03-01T12:00:00Z");

// Passing nullopt as the reset makes a window whose reset time is unknown; such a window keeps its
// reading and never takes the reset note.
ChatGptWindow window(double used, std::string label, std::int64_t seconds, std::optional<std::string> reset) {
    return ChatGptWindow{used, std::move(label), seconds, std::move(reset)};
}

// A value-initialised report, so a test sets just the windows it is about and the size of the
// resulting map shows that nothing else was mapped.
ChatGptUsageReport chatReport() {
    ChatGptUsageReport r{};
    r.resetCreditDetailsKnown = false;
    return r;
}

TEST(WindowMappingTest, ChatGptPrimaryWindow) {
    auto report = chatReport();
    report.primary = window(37.6, "5h", 18000, "2026-03-01T13:00:00Z");
    const auto map = UR::mapChatGPTWindows(report, now);
    ASSERT_EQ(map.size(), 1u);
    const auto& s = map.at("Current session (5h)");
    // The count drops the fraction, so 37.6 gives 37, while directPercent keeps it as 0.376. The
    // note rounds instead and says 38%.
    EXPECT_EQ(s.current, 37);
    EXPECT_DOUBLE_EQ(*s.directPercent, 0.376);
    EXPECT_EQ(s.windowKey, "primary");
    EXPECT_EQ(s.limitWindowSeconds, 18000);
    EXPECT_EQ(s.confidence, Confidence::official);
    EXPECT_EQ(s.lastReadAt, now);
    // The note says the percent the window shows (38 %), not the count's whole
    // part, and names the window as the person reads it.
    EXPECT_EQ(s.sourceNote, "chatgpt.com Current session (5h) — 38% used.");
}

// The free plan's one weekly window comes in the primary slot: named by its
// length, never a session. Only a window of at most a day is a session.
TEST(WindowMappingTest, ChatGptPrimaryWindowIsNamedByItsLength) {
    // The seconds choose the name. 18000 and 86400 are at most a day and stay sessions, 604800 is
    // Weekly, and 172800 is exactly two days. 86460 is a day and one minute, so no whole number of
    // days fits and the window's own label is shown. A length of 0 still counts as a session.
    struct Case {
        std::string windowLabel;
        std::int64_t seconds;
        std::string label;
    };
    for (const Case& c : {Case{"5h", 18000, "Current session (5h)"}, Case{"1d", 86400, "Current session (1d)"},
                          Case{"?", 0, "Current session (?)"}, Case{"7d", 604800, "Weekly"},
                          Case{"43200m", 2592000, "Monthly"}, Case{"2880m", 172800, "2-day window"},
                          Case{"1441m", 86460, "Window (1441m)"}}) {
        auto report = chatReport();
        report.planType = "free";
        report.primary = window(12, c.windowLabel, c.seconds, std::nullopt);
        const auto map = UR::mapChatGPTWindows(report, now);
        ASSERT_EQ(map.size(), 1u) << c.seconds;
        // Checked before at() below, which would throw on an absent label; the message prints the
        // name the mapping gave instead.
        ASSERT_TRUE(map.count(c.label)) << c.seconds << ": " << map.begin()->first;
        // The key follows the slot and not the length: even a weekly or monthly window here stays
        // "primary".
        EXPECT_EQ(map.at(c.label).windowKey, "primary");
        EXPECT_EQ(map.at(c.label).limitWindowSeconds, c.seconds);
    }
}

TEST(WindowMappingTest, ChatGptResetAtNowGivesTheResetNote) {
    auto report = chatReport();
    // The reset equals now to the second, which pins the boundary: a window counts as reset at
    // that instant and not just after it. Its reading of 37.6 is then dropped for 0.
    report.primary = window(37.6, "5h", 18000, "2026-03-01T12:00:00Z");
    report.secondary = window(10, "7d", 604800, std::nullopt);
    const auto map = UR::mapChatGPTWindows(report, now);
    const auto& s = map.at("Current session (5h)");
    EXPECT_EQ(s.current, 0);
    EXPECT_EQ(s.directPercent, 0.0);
    // The passed reset time is kept as it came, neither cleared nor moved on to a next window.
    EXPECT_EQ(s.resetAt, now);
    EXPECT_EQ(s.sourceNote, "chatgpt.com Current session (5h) — window reset — click Refresh to update.");
    // In the secondary slot the seven-day window is named "Weekly · All models", whereas the same
    // length in the primary slot is plain "Weekly".
    EXPECT_EQ(map.at("Weekly · All models").windowKey, "secondary");
}

TEST(WindowMappingTest, ChatGptAdditionalLimitNames) {
    struct Case {
        std::string limitName, feature, display, key;
    };
    // The first row takes its key from the feature, the next four from the limit name. A name
    // without a display text of its own, such as "review_bot", is shown with spaces for
    // underscores while its key keeps them. The last row pins the generic name and key.
    const std::vector<Case> cases = {
        {"", "codex_other", "Codex Spark", "codex_other"},
        {"codex", "", "Codex", "codex"},
        {"gpt5_thinking", "", "GPT-5.5 Thinking", "gpt5_thinking"},
        {"gpt5", "", "GPT-5.5", "gpt5"},
        {"review_bot", "", "review bot", "review_bot"},
        {"", "", "Additional limit", "additional"},
    };
    for (const auto& c : cases) {
        auto report = chatReport();
        report.additionalLimits.push_back(
            {c.limitName, c.feature, window(20, "5h", 18000, std::nullopt), window(30, "7d", 604800, std::nullopt)});
        const auto map = UR::mapChatGPTWindows(report, now);
        ASSERT_EQ(map.size(), 2u) << c.display;
        // Both windows of one limit carry the same windowKey, so the label is what tells them
        // apart in the map.
        EXPECT_EQ(map.at(c.display + " (5h)").windowKey, c.key);
        EXPECT_EQ(map.at(c.display + " weekly").windowKey, c.key);
        // Named as shown, never by the endpoint or the service's key.
        EXPECT_EQ(map.at(c.display + " weekly").sourceNote, "chatgpt.com " + c.display + " weekly — 30% used.");
    }
}

TEST(WindowMappingTest, ChatGptLaterLimitReplacesEqualLabel) {
    auto report = chatReport();
    // Both entries build the label "Codex (5h)". The map holds one window per label and the later
    // reading, 70, replaces 20. The third entry has no windows, so it adds nothing and the size
    // stays 1.
    report.additionalLimits.push_back({"codex", "", window(20, "5h", 18000, std::nullopt), std::nullopt});
    report.additionalLimits.push_back({"codex", "", window(70, "5h", 18000, std::nullopt), std::nullopt});
    report.additionalLimits.push_back({"", "", std::nullopt, std::nullopt});
    const auto map = UR::mapChatGPTWindows(report, now);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("Codex (5h)").current, 70);
}

TEST(WindowMappingTest, IsoDateForms) {
    // Fractions of a second must survive parsing: .250 is 250 ms after noon.
    EXPECT_EQ(UR::parseISODate("2026-03-01T12:00:00.250Z"), now + 250ms);
    EXPECT_EQ(UR::parseISODate("2026-03-01T12:00:00Z"), now);
    // The offset is taken off: 14:00 at +02:00 is 12:00 in UTC.
    EXPECT_EQ(UR::parseISODate("2026-03-01T14:00:00+02:00"), now);
    // The same instant with a space instead of the "T" is refused.
    EXPECT_FALSE(UR::parseISODate("2026-03-01 12:00:00Z"));
    EXPECT_FALSE(UR::parseISODate("yesterday"));
}

TEST(WindowMappingTest, ClaudeFixedWindowsTable) {
    // The two pointers to members let each row name the report fields it fills, so a single loop
    // body covers all the fixed windows and a new window needs just one more row.
    struct Case {
        std::optional<double> ClaudeAiUsageReport::*reading;
        std::optional<std::string> ClaudeAiUsageReport::*reset;
        const char* label;
        const char* key;
        std::int64_t seconds;
        const char* words;
    };
    using R = ClaudeAiUsageReport;
    const Case cases[] = {
        {&R::fiveHourUtilization, &R::fiveHourResetsAtIso, "Current session (5h)", "five_hour", 18000, "session"},
        {&R::sevenDayUtilization, &R::sevenDayResetsAtIso, "Weekly · All models", "seven_day", 604800, "weekly"},
        {&R::sevenDaySonnetUtilization, &R::sevenDaySonnetResetsAtIso, "Weekly · Sonnet only", "seven_day_sonnet",
         604800, "Sonnet weekly"},
        {&R::sevenDayOpusUtilization, &R::sevenDayOpusResetsAtIso, "Weekly · Opus", "seven_day_opus", 604800,
         "Opus weekly"},
        {&R::sevenDayOmeletteUtilization, &R::sevenDayOmeletteResetsAtIso, "Weekly · Claude Design",
         "seven_day_omelette", 604800, "Claude Design weekly"},
        {&R::sevenDayCoworkUtilization, &R::sevenDayCoworkResetsAtIso, "Weekly · Cowork", "seven_day_cowork", 604800,
         "Cowork weekly"},
        {&R::sevenDayOauthAppsUtilization, &R::sevenDayOauthAppsResetsAtIso, "Weekly · OAuth apps",
         "seven_day_oauth_apps", 604800, "OAuth apps weekly"},
    };
    for (const auto& c : cases) {
        R report{};
        // 42.9 separates the roundings: the count is cut to 42, the note rounds to 43.
        report.*c.reading = 42.9;
        report.*c.reset = "2026-03-02T00:00:00Z";
        auto map = UR::mapClaudeWindows(report, now);
        ASSERT_EQ(map.size(), 1u) << c.label;
        const auto& s = map.at(c.label);
        EXPECT_EQ(s.current, 42);
        EXPECT_DOUBLE_EQ(*s.directPercent, 0.429);
        EXPECT_EQ(s.windowKey, c.key);
        EXPECT_EQ(s.limitWindowSeconds, c.seconds);
        EXPECT_EQ(s.sourceNote, std::string("claude.ai ") + c.words + " — 43% used.");
        // One hour before now, with the reading left at 42.9: the passed reset alone must change
        // the note.
        report.*c.reset = "2026-03-01T11:00:00Z";
        // Assigning the map ends the life of the window that s refers to, so the check below looks
        // the label up again.
        map = UR::mapClaudeWindows(report, now);
        EXPECT_EQ(map.at(c.label).sourceNote,
                  std::string("claude.ai ") + c.words + " — window reset — click Refresh to update.");
    }
}

TEST(WindowMappingTest, ClaudeExtraWindows) {
    ClaudeAiUsageReport report{};
    report.sevenDayUtilization = 10;
    // The rows cover a label already taken by a fixed window, a key that needs normalising, two
    // keys with no letters or digits, and a reset time without a reading.
    report.extraWindows = {
        {"x", std::nullopt, "Weekly · All models", 99.0, std::nullopt},  // loses to the fixed window
        {" Weekly-Design.v2 ", std::string("Design"), "Design", 55.0, std::nullopt},
        {"   ", std::nullopt, "Blank key", 5.0, std::nullopt},
        {"--", std::nullopt, "Dashes", 6.0, std::nullopt},
        {"k", std::nullopt, "No reading", std::nullopt, std::string("2026-03-02T00:00:00Z")},
    };
    const auto map = UR::mapClaudeWindows(report, now);
    EXPECT_EQ(map.at("Weekly · All models").current, 10);
    // " Weekly-Design.v2 " loses its outer spaces, is lower-cased, and has "-" and "." turned into
    // underscores.
    EXPECT_EQ(map.at("Design").windowKey, "weekly_design_v2");
    EXPECT_EQ(map.at("Design").scopeModelDisplayName, "Design");
    // An extra window comes without a length, and none is made up for it.
    EXPECT_FALSE(map.at("Design").limitWindowSeconds);
    EXPECT_EQ(map.at("Design").sourceNote, "claude.ai Design — 55% used.");
    // A key of nothing but spaces gives no windowKey, yet the window itself is kept.
    EXPECT_FALSE(map.at("Blank key").windowKey);
    EXPECT_EQ(map.at("Dashes").windowKey, "");
    // A reset time alone makes no window; a reading is needed.
    EXPECT_FALSE(map.count("No reading"));
}

TEST(WindowMappingTest, NonFiniteReadingMakesNoWindow) {
    ClaudeAiUsageReport report{};
    // NaN compares false with every number, so a plain range check may not catch it, and
    // converting NaN or infinity to an integer is undefined in C++. Such readings must be dropped
    // before the count is made.
    report.fiveHourUtilization = std::numeric_limits<double>::quiet_NaN();
    report.sevenDayUtilization = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(UR::mapClaudeWindows(report, now).empty());
    auto chat = chatReport();
    chat.primary = window(std::numeric_limits<double>::quiet_NaN(), "5h", 18000, std::nullopt);
    EXPECT_TRUE(UR::mapChatGPTWindows(chat, now).empty());
}

}  // namespace
}  // namespace corvane
