/*
 * Checks the words that widgets show or speak: reset countdowns, percentages, freshness, footers,
 * device names and shortened labels, and the cache behind the clock labels. The present moment,
 * locale and time zone are passed in where they matter, so results are repeatable. The countdown
 * is tested both as drawn and as spoken, and the two must carry the same figures. The cache is
 * shared by the whole process, so its tests clear it first and then watch its count, also with
 * several threads at work.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <QRegularExpression>

#include "shared/kit/WidgetTexts.h"

using namespace corvane;
using namespace std::chrono_literals;
using Style = ResetCountdownStyle;
using Usage = WidgetWindowUsagePresentation;

namespace {
const QLocale kBritish(QLocale::English, QLocale::UnitedKingdom);  // 24-hour clock
const QTimeZone kUtc = QTimeZone::utc();
// Noon on a Monday makes the expected weekdays easy to work out: 11 hours later is still Monday,
// 23 hours later is Tuesday.
const Date kNow = dateFromSecondsSince1970(1'776'081'600);  // Monday 13 April 2026, 12:00 UTC
}  // namespace

// Time is rounded down to the smaller unit shown, so 3599 s is 59m, but a wait still running never
// shows less than 1m. The unit pairs change exactly at 3600 s and 86400 s. A reset at this very
// moment already counts as now.
TEST(WidgetTextsTest, CountdownByRemainingTime) {
    struct Case {
        std::optional<Date> resetAt;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, "↺ —"},        {kNow, "↺ now"},           {kNow - 5min, "↺ now"},
        {kNow + 20s, "↺ 1m"},         {kNow + 59s, "↺ 1m"},       {kNow + 60s, "↺ 1m"},
        {kNow + 3599s, "↺ 59m"},      {kNow + 3600s, "↺ 1h 0m"},  {kNow + 2h + 5min, "↺ 2h 5m"},
        {kNow + 86399s, "↺ 23h 59m"}, {kNow + 86400s, "↺ 1d 0h"}, {kNow + 76h, "↺ 3d 4h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resetCountdownText(c.resetAt, kNow, Style::countdownOnly, kBritish, kUtc), QString::fromUtf8(c.expected));
    // No reset, or one already passed, carries no suffix in any style.
    for (Style style : {Style::withClock, Style::withWeekday}) {
        EXPECT_EQ(resetCountdownText(std::nullopt, kNow, style, kBritish, kUtc), QStringLiteral("↺ —"));
        EXPECT_EQ(resetCountdownText(kNow - 1s, kNow, style, kBritish, kUtc), QStringLiteral("↺ now"));
    }
}

// What a screen reader hears of a reset says the countdown's own figures
// in words, with the reset's moment as every surface writes it.
TEST(WidgetTextsTest, SpokenResetSaysTheCountdownsFigures) {
    struct Case {
        std::optional<Date> resetAt;
        const char* spoken;
    };
    const Case cases[] = {
        {std::nullopt, "no reset time"},
        {kNow - 1s, "resets now"},
        {kNow + 20s, "resets in 1 min at 12:00"},
        {kNow + 2h + 5min, "resets in 2 h 5 min at 14:05"},
        {kNow + 23h, "resets in 23 h 0 min at Tue 11:00"},
        {kNow + 76h, "resets in 3 d 4 h, Thu 16:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        EXPECT_EQ(spokenResetText(c.resetAt, kNow, kBritish, kUtc), QString::fromUtf8(c.spoken));
        // Without a coming reset neither text holds a figure, so there is nothing to compare.
        if (!c.resetAt || *c.resetAt <= kNow) continue;
        // The same numbers, in the same order, as the drawn countdown.
        const auto numbers = [](const QString& t) {
            QStringList out;
            for (auto it = QRegularExpression(QStringLiteral("[0-9]+")).globalMatch(t); it.hasNext();)
                out << it.next().captured();
            return out;
        };
        const QStringList drawn = numbers(resetCountdownText(c.resetAt, kNow, Style::countdownOnly, kBritish, kUtc));
        // The spoken text goes on with the clock's digits, so only as many numbers as were drawn
        // are compared. For 20 seconds ahead the drawn list is 1 and the spoken one 1, 12, 00.
        EXPECT_EQ(numbers(spokenResetText(c.resetAt, kNow, kBritish, kUtc)).mid(0, drawn.size()), drawn);
    }
}

// The weekday style adds its day only from 24 hours on, so 23 hours ahead shows no suffix even
// though that is already Tuesday. The clock style goes by the calendar day instead and names
// Tuesday for the same moment.
TEST(WidgetTextsTest, CountdownSuffixByStyle) {
    struct Case {
        Date resetAt;
        Style style;
        const char* expected;
    };
    const Case cases[] = {
        {kNow + 2h + 5min, Style::withClock, "↺ 2h 5m · 14:05"},
        {kNow + 76h, Style::withClock, "↺ 3d 4h · Thu 16:00"},
        // The clock alone only on the same day: tomorrow 11:00 names its weekday.
        {kNow + 11h, Style::withClock, "↺ 11h 0m · 23:00"},
        {kNow + 23h, Style::withClock, "↺ 23h 0m · Tue 11:00"},
        {kNow + 25h, Style::withClock, "↺ 1d 1h · Tue 13:00"},
        // A week or more away the date too.
        {kNow + 6 * 24h, Style::withClock, "↺ 6d 0h · Sun 12:00"},
        {kNow + 9 * 24h, Style::withClock, "↺ 9d 0h · Wed 22 Apr 12:00"},
        {kNow + 23h, Style::withWeekday, "↺ 23h 0m"},
        {kNow + 25h, Style::withWeekday, "↺ 1d 1h · Tue"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resetCountdownText(c.resetAt, kNow, c.style, kBritish, kUtc), QString::fromUtf8(c.expected));
    // Hours and minutes only, also where the locale's short form has seconds.
    EXPECT_EQ(resetCountdownText(kNow + 2h + 5min, kNow, Style::withClock, QLocale::c(), kUtc),
              QStringLiteral("↺ 2h 5m · 14:05"));
    QString american = resetCountdownText(kNow + 2h + 5min, kNow, Style::withClock,
                                          QLocale(QLocale::English, QLocale::UnitedStates), kUtc);
    // Some locale data puts a no-break space before PM, so both kinds are made plain before
    // comparing.
    american.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    EXPECT_EQ(american, QStringLiteral("↺ 2h 5m · 2:05 PM"));
    // The time zone given decides the clock, not the system one.
    EXPECT_EQ(resetCountdownText(kNow + 2h + 5min, kNow, Style::withClock, kBritish, QTimeZone("Europe/Warsaw")),
              QStringLiteral("↺ 2h 5m · 16:05"));
}

// Percentages round halves to the even number: 0.125 gives 12%, 0.135 gives 14% and 0.005 gives
// 0%. Fractions are held between 0 and 1 first, and NaN counts as 0.
TEST(WidgetTextsTest, PercentTextAndPresentation) {
    const std::pair<double, const char*> live[] = {
        {-0.1, "0%"},   {std::nan(""), "0%"}, {1.0, "100%"}, {2.0, "100%"}, {0.995, "100%"}, {0.005, "0%"},
        {0.004, "0%"},  {0.423, "42%"},       {1.4, "100%"}, {0.125, "12%"}, {0.135, "14%"},
    };
    for (const auto& [fraction, expected] : live) EXPECT_EQ(Usage::live(fraction).percentText(), expected) << fraction;
    EXPECT_EQ(Usage::awaitingRefresh().percentText(), QStringLiteral("Awaiting refresh"));
    EXPECT_EQ(Usage::unavailable().percentText(), QStringLiteral("—"));

    // A window stays live for 60 seconds after its reset and asks for a refresh from the 61st.
    // Without a fraction it is unavailable, but a NaN fraction is live at 0, so a missing value
    // and an unusable one are not the same.
    EXPECT_EQ(Usage::resolve(0.5, kNow - 61s, kNow), Usage::awaitingRefresh());
    EXPECT_EQ(Usage::resolve(0.5, kNow - 60s, kNow), Usage::live(0.5));
    EXPECT_EQ(Usage::resolve(std::nullopt, kNow - 60s, kNow), Usage::unavailable());
    EXPECT_EQ(Usage::resolve(std::nan(""), std::nullopt, kNow), Usage::live(0));
    EXPECT_EQ(Usage::resolve(1.4, kNow + 1h, kNow), Usage::live(1));

    EXPECT_EQ(Usage::live(0.42).progress(), 0.42);
    EXPECT_EQ(Usage::awaitingRefresh().progress(), std::nullopt);
    EXPECT_EQ(Usage::unavailable().progress(), std::nullopt);
    EXPECT_EQ(Usage::resetDeadline(std::nullopt), std::nullopt);
    const auto deadline = Usage::resetDeadline(kNow);
    // Asserted because the lines below read the deadline's value.
    ASSERT_TRUE(deadline);
    EXPECT_EQ(*deadline, kNow + 60s);
    // The deadline is the last moment still drawn live.
    EXPECT_EQ(Usage::resolve(0.5, kNow, *deadline), Usage::live(0.5));
    EXPECT_EQ(Usage::resolve(0.5, kNow, *deadline + 1s), Usage::awaitingRefresh());
}

// Ages are rounded down and a time in the future reads "just now", so small clock differences
// between devices never show a negative age. Minutes begin at 60 seconds, hours at 60 minutes and
// days at 24 hours. The days have no upper unit: nine of them stay "9d ago".
TEST(WidgetTextsTest, FreshnessFootersAndCounts) {
    const std::pair<Date, const char*> ages[] = {
        {kNow + 30s, "just now"},          {kNow - 59s, "just now"},          {kNow - 60s, "1m ago"},
        {kNow - 59min - 59s, "59m ago"},   {kNow - 60min, "1h ago"},          {kNow - 23h - 59min, "23h ago"},
        {kNow - 24h, "1d ago"},            {kNow - 24h * 9, "9d ago"},
    };
    for (const auto& [written, expected] : ages) EXPECT_EQ(widgetFreshnessText(written, kNow), expected);
    EXPECT_EQ(lastUpdateFooterText(QStringLiteral("5m ago")), QStringLiteral("Last update · 5m ago"));
    EXPECT_EQ(desktopTooOldFooterText(QStringLiteral("5m ago")), QStringLiteral("⚠ Update Corvane on your desktop · 5m ago"));

    // Zero or fewer hidden windows give no text at all, and the singular is used only for 1.
    EXPECT_EQ(hiddenWindowsText(-2), std::nullopt);
    EXPECT_EQ(hiddenWindowsText(0), std::nullopt);
    EXPECT_EQ(hiddenWindowsText(1), QStringLiteral("+1 more window"));
    EXPECT_EQ(hiddenWindowsText(2), QStringLiteral("+2 more windows"));
}

// Lengths count characters as a reader sees them, not code units. The emoji takes five UTF-16
// units, so 14 of them are 70 units long yet still fit in the device label's 14 places. The
// fifteenth forces a cut to 13 plus the ellipsis. A blank name gives no label, and neither does a
// name that is to be hidden.
TEST(WidgetTextsTest, DeviceLabelsAndTruncation) {
    const QString family = QStringLiteral("👩‍💻");  // one character of several code points
    struct Device {
        std::optional<QString> name;
        bool hidden;
        std::optional<QString> expected;
    };
    const Device devices[] = {
        {QStringLiteral("  Studio Mac  "), false, QStringLiteral("Studio Mac")},
        {QStringLiteral("ABCDEFGHIJKLMN"), false, QStringLiteral("ABCDEFGHIJKLMN")},
        {QStringLiteral("ABCDEFGHIJKLMNO"), false, QStringLiteral("ABCDEFGHIJKLM…")},
        {family.repeated(14), false, family.repeated(14)},
        {family.repeated(15), false, family.repeated(13) + QStringLiteral("…")},
        {QStringLiteral("   \n"), false, std::nullopt},
        {QStringLiteral("Mac"), true, std::nullopt},
        {std::nullopt, false, std::nullopt},
    };
    for (const auto& d : devices) EXPECT_EQ(sourceDeviceLabel(d.name, d.hidden), d.expected) << d.name.value_or("-").toStdString();

    struct Cut {
        const char* label;
        int maxLength;
        const char* expected;
    };
    // The three dots count towards the limit: 20 leaves 17 letters. A limit of 3 has no room for
    // text beside the dots and gives the bare start, "Cla". For a limit of 18 the cut leaves
    // "Claude Opus 4 ·", whose loose separator and space are then dropped. Line breaks become
    // spaces.
    const Cut cuts[] = {
        {"Weekly\nlimit", 20, "Weekly limit"},
        {"  Opus  ", 4, "Opus"},
        {"abcdefghijklmnopqrstuvwxyz1234", 20, "abcdefghijklmnopq..."},
        {"Claude weekly all models", 3, "Cla"},
        {"Claude Opus 4 · Weekly limit", 18, "Claude Opus 4..."},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(truncatedWidgetLabel(QString::fromUtf8(c.label), c.maxLength), QString::fromUtf8(c.expected)) << c.label;
    EXPECT_EQ(truncatedWidgetLabel(family.repeated(6), 5), family.repeated(2) + QStringLiteral("..."));
}

TEST(WidgetTextsTest, ClockLabelCacheIsEmptiedWholeWhenFull) {
    clearResetClockLabelCache();
    const QString first = resetClockLabel(ResetClockKind::time, kNow, kBritish, kUtc);
    EXPECT_EQ(resetClockLabel(ResetClockKind::time, kNow + 30s, kBritish, kUtc), first);  // same minute
    EXPECT_EQ(resetClockLabelCacheCount(), 1u);
    // Adds 511 further minutes to the one already held, which brings the cache to exactly 512.
    for (int i = 1; i < 512; ++i) resetClockLabel(ResetClockKind::time, kNow + std::chrono::minutes(i), kBritish, kUtc);
    EXPECT_EQ(resetClockLabelCacheCount(), 512u);
    // One more label finds the cache full, so it is emptied and holds just this one. The text is
    // still right: 513 minutes after 12:00 is 20:33.
    EXPECT_EQ(resetClockLabel(ResetClockKind::time, kNow + 513min, kBritish, kUtc), QStringLiteral("20:33"));
    EXPECT_EQ(resetClockLabelCacheCount(), 1u);
    // Another zone is another key.
    EXPECT_EQ(resetClockLabel(ResetClockKind::time, kNow, kBritish, QTimeZone("Europe/Warsaw")), QStringLiteral("14:00"));
    EXPECT_EQ(resetClockLabelCacheCount(), 2u);
}

// Every thread asks for 700 different minutes, more than the 512 the cache holds, so it is emptied
// while others are reading. The labels must stay right and the count within its limit.
TEST(WidgetTextsTest, ClockLabelsFromManyThreadsAgree) {
    clearResetClockLabelCache();
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes only to its own element and the vector is
    // never resized under them.
    std::vector<QString> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 700; ++i) {
                const QString label =
                    resetClockLabel(ResetClockKind::weekdayTime, kNow + std::chrono::minutes(i), kBritish, kUtc);
                if (i == 0) seen[t] = label;
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& label : seen) EXPECT_EQ(label, QStringLiteral("Mon 12:00"));
    EXPECT_LE(resetClockLabelCacheCount(), 512u);
}
