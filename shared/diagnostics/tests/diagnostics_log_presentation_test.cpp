// What the diagnostics log window shows, in both languages.

#include "shared/diagnostics/DiagnosticsLogPresentation.h"
#include "shared/model/Localization.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

namespace corvane {
namespace {

using LogEntry = DiagnosticsLogEntry;

TEST(DiagnosticsLogPresentationTest, AnEmptyLogSaysSoAndOffersNothingToExportOrClear) {
    // The language override outlives this test body, so the test ends by setting it back to
    // nullopt; otherwise later tests in the same process would inherit the forced language.
    setPolishLanguageOverride(false);
    auto p = DiagnosticsLogPresentation::make({}, false, QLocale::c());
    EXPECT_EQ(p.title, QStringLiteral("Diagnostics log"));
    EXPECT_EQ(p.emptyText, QStringLiteral("No app logs recorded yet."));
    EXPECT_FALSE(p.exportEnabled);
    EXPECT_FALSE(p.clearEnabled);
    EXPECT_FALSE(p.persistWarning);

    setPolishLanguageOverride(true);
    p = DiagnosticsLogPresentation::make({}, true, QLocale::c());
    EXPECT_EQ(p.title, QStringLiteral("Dziennik diagnostyczny"));
    EXPECT_EQ(p.emptyText, QStringLiteral("Brak zapisanych logów."));
    // Compares the first 37 characters, which is why the expected text stops in the middle of a
    // word.
    EXPECT_EQ(p.persistWarning->left(37), QStringLiteral("Zapis dziennika na dysk nie powiódł s"));
    EXPECT_EQ(DiagnosticsLogPresentation::clearConfirmationTitle(), QStringLiteral("Wyczyścić dziennik diagnostyczny?"));
    setPolishLanguageOverride(std::nullopt);
}

TEST(DiagnosticsLogPresentationTest, RowsCarryTheTimeWithoutDateAndTheLevelBadge) {
    setPolishLanguageOverride(false);
    // This moment is 2025-03-04 09:15:02 UTC, so a row that printed its date with the full year
    // would contain the 2025 looked for below.
    const auto at = LogEntry::TimePoint(std::chrono::seconds(1741079702));
    std::vector<LogEntry> entries;
    for (AppLogLevel level : kAllAppLogLevels)
        entries.push_back(LogEntry::make("00000000-0000-0000-0000-000000000001", at, level, "syncd", "line"));
    const auto p = DiagnosticsLogPresentation::make(entries, false, QLocale::c());
    // Stops the test on a wrong count, because the loop below indexes rows up to 4 without a
    // bounds check. All five entries share one time and id, so the badges also show that the input
    // order is kept.
    ASSERT_EQ(p.rows.size(), 5u);
    const std::vector<std::pair<QString, DiagnosticsLevelColour>> expected{
        {"DEBUG", DiagnosticsLevelColour::secondary}, {"INFO", DiagnosticsLevelColour::secondary},
        {"NOTICE", DiagnosticsLevelColour::blue},     {"ERROR", DiagnosticsLevelColour::orange},
        {"FAULT", DiagnosticsLevelColour::red}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.rows[i].badge, expected[i].first);
        EXPECT_EQ(p.rows[i].colour, expected[i].second) << i;
    }
    // The expected time goes through the machine's own time zone, so the comparison holds wherever
    // the test runs.
    const QString time = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(1741079702).time(), QLocale::ShortFormat);
    EXPECT_EQ(p.rows[0].time, time);
    EXPECT_FALSE(p.rows[0].time.contains(QStringLiteral("2025")));
    EXPECT_TRUE(p.exportEnabled);
    EXPECT_TRUE(p.clearEnabled);
    EXPECT_FALSE(p.emptyText);
    setPolishLanguageOverride(std::nullopt);
}

}  // namespace
}  // namespace corvane
