// Window pace: elapsed share, pace with its tone and text, lengths from labels.
#include "shared/analytics/WindowPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace corvane {
namespace {

using std::chrono::seconds;
using PaceKind = WindowPace::Result::Kind;
using Tone = WindowPace::RiskTone;

const Date now = dateFromSecondsSince1970(1'800'000'000);
constexpr double fiveHours = 18000;

// A five-hour window with `elapsed` of its time gone.
WindowPace::Result paceAt(double used, double elapsed) {
    return WindowPace::evaluate(used, now + seconds(std::int64_t(fiveHours * (1 - elapsed))), now, fiveHours);
}

TEST(WindowPace, PaceToneAndText) {
    const struct {
        double used, elapsed;
        PaceKind kind;
        double delta;
        Tone tone;
        const char* text;
    } cases[] = {
        {0.61, 0.5, PaceKind::ahead, 0.11, Tone::warning, "Pace: +11% ahead"},
        {0.59, 0.5, PaceKind::onPace, 0, Tone::calm, "Pace: on track"},
        {0.95, 0.5, PaceKind::ahead, 0.45, Tone::critical, "Pace: +45% ahead"},
        {0.89, 0.5, PaceKind::ahead, 0.39, Tone::warning, "Pace: +39% ahead"},
        {0.2, 0.7, PaceKind::behind, -0.5, Tone::calm, "Pace: 50% behind"},
        {1.4, 0.5, PaceKind::ahead, 0.5, Tone::critical, "Pace: +50% ahead"},  // counts as 1
        {-0.2, 0.5, PaceKind::behind, -0.5, Tone::calm, "Pace: 50% behind"},  // counts as 0
        {0.1234, 0, PaceKind::ahead, 0.123, Tone::warning, "Pace: +12% ahead"},
        // The band's edges: exactly 0.1 either way is off pace, though 0.6 - 0.5
        // and 0.4 - 0.5 land a hair inside it in binary.
        {0.6, 0.5, PaceKind::ahead, 0.1, Tone::warning, "Pace: +10% ahead"},
        {0.4, 0.5, PaceKind::behind, -0.1, Tone::calm, "Pace: 10% behind"},
        {0.7, 0.6, PaceKind::ahead, 0.1, Tone::warning, "Pace: +10% ahead"},
        {0.5999, 0.5, PaceKind::onPace, 0, Tone::calm, "Pace: on track"},
        {0.4001, 0.5, PaceKind::onPace, 0, Tone::calm, "Pace: on track"},
        {0.9, 0.5, PaceKind::ahead, 0.4, Tone::critical, "Pace: +40% ahead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.used << " at " << c.elapsed);
        const auto result = paceAt(c.used, c.elapsed);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_DOUBLE_EQ(result.deltaPercent, c.delta);
        EXPECT_EQ(result.riskTone(), c.tone);
        EXPECT_EQ(result.displayText(), c.text);
        EXPECT_EQ(result.isAhead(), c.kind == PaceKind::ahead);
    }
}

TEST(WindowPace, UnavailableWithoutUsableInputs) {
    const auto inOneHour = now + seconds(3600);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto result : {WindowPace::evaluate(0.5, inOneHour, now, 0), WindowPace::evaluate(0.5, inOneHour, now, -1),
                        WindowPace::evaluate(0.5, inOneHour, now, inf), WindowPace::evaluate(0.5, std::nullopt, now, 60),
                        WindowPace::evaluate(std::nullopt, inOneHour, now, 7200),
                        WindowPace::evaluate(nan, inOneHour, now, 7200)}) {
        EXPECT_EQ(result, WindowPace::Result::unavailable());
        EXPECT_EQ(result.displayText(), std::nullopt);
        EXPECT_EQ(result.riskTone(), Tone::calm);
    }
    EXPECT_EQ(WindowPace::elapsedFraction(now - seconds(10), now, 3600), 1.0);
    EXPECT_EQ(WindowPace::elapsedFraction(now + seconds(7200), now, 3600), 0.0);
}

TEST(WindowPace, LengthsFromLabels) {
    const struct {
        const char* label;
        std::optional<double> length;
    } cases[] = {
        {"Current session (5h)", 18000}, {"Weekly · All models", 604800}, {"7-day window", 604800},
        {"Usage wk 12", 604800},         {"Daily", 86400},                {"Last 24h", 86400},
        {"Session", 18000},              {"Monthly", std::nullopt},       {"3 hours", 10800},
        {"13h", 10800},                  {"Opus 4.7 weekly", 604800},     {"Weeks", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowPace::windowLength(c.label), c.length) << c.label;
}

}  // namespace
}  // namespace corvane
