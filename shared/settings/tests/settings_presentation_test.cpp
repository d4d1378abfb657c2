// The Settings pages' texts and choices, without a display.

#include "shared/settings/ConnectionLogPresentation.h"
#include "shared/settings/SettingsFormatting.h"
#include "shared/settings/SettingsPresentation.h"
#include "shared/settings/SettingsSections.h"
#include "shared/model/Localization.h"
#include "testing/polish_lookup_probe.h"

#include <gtest/gtest.h>

#include <set>

#include <QCoreApplication>
#include <QLocale>

namespace corvane {
namespace {

using S = SettingsSectionID;

TEST(SettingsSectionsTest, SixRowsTheDefaultAndTheOlderNames) {
    QStringList titles;
    // Joining the titles into one list checks the number, the order and the wording of the rows in
    // a single comparison.
    for (auto s : SettingsSections::sidebarSections()) titles << SettingsSections::title(s);
    EXPECT_EQ(titles, (QStringList{"Connection & source", "Glance surfaces", "Alerts & digests", "Data, history & refresh",
                                   "Privacy", "Diagnostics & about"}));
    EXPECT_EQ(SettingsSections::identifier(S::privacy), QStringLiteral("settings-section-privacy"));
    EXPECT_EQ(SettingsSections::identifier(S::diagnosticsAndAbout), QStringLiteral("settings-section-diagnostics"));

    // opens is the section the window starts on, resolves what the name itself maps to. They are
    // separate because a name can be known and still not be opened.
    struct Row { std::optional<QString> name; S opens; std::optional<S> resolves; };
    // "appearance" resolves to appearanceAndLayout, which is not among the six sidebar rows, so
    // the window opens on connectionAndSource instead. "Data" with a capital resolves to nothing
    // and falls back the same way as "nonsense" or no name.
    for (const auto& r : std::vector<Row>{{std::nullopt, S::connectionAndSource, std::nullopt},
                                          {"plan", S::connectionAndSource, S::connectionAndSource},
                                          {"liveActivity", S::glanceSurfaces, S::glanceSurfaces},
                                          {"notifications", S::alertsAndDigests, S::alertsAndDigests},
                                          {"app", S::diagnosticsAndAbout, S::diagnosticsAndAbout},
                                          {"appearance", S::connectionAndSource, S::appearanceAndLayout},
                                          {"Data", S::connectionAndSource, std::nullopt},
                                          {"nonsense", S::connectionAndSource, std::nullopt}}) {
        EXPECT_EQ(SettingsSections::initialSection(r.name), r.opens) << r.name.value_or("-").toStdString();
        // resolving takes a plain string, so the row without a name is tested through
        // initialSection only.
        if (r.name) {
            EXPECT_EQ(SettingsSections::resolving(*r.name), r.resolves);
        }
    }
}

TEST(DataSettingsTest, IntervalsFastNoteAndBudget) {
    const auto& choices = DataSettings::intervalChoices();
    // Fatal because front() and back() are undefined on an empty list.
    ASSERT_EQ(choices.size(), 9u);
    EXPECT_EQ(choices.front().title, QStringLiteral("1 min"));
    EXPECT_EQ(choices.back().title, QStringLiteral("120 min"));
    // The result is a zero-based position in the choices, not a number of minutes: 5 minutes is
    // the third entry. An interval that is not offered gives nullopt instead of the nearest one.
    EXPECT_EQ(DataSettings::choiceIndex(5), 2);
    EXPECT_EQ(DataSettings::choiceIndex(3), std::nullopt) << "a stored 3 shows Select";
    EXPECT_TRUE(DataSettings::showsFastRefreshNote(2, false));
    // The second argument overrides the interval: 1 minute with true shows no note, while 2
    // minutes with false does.
    EXPECT_FALSE(DataSettings::showsFastRefreshNote(1, true));
    EXPECT_FALSE(DataSettings::showsFastRefreshNote(10, false));

    EXPECT_EQ(DataSettings::budgetExplanation(true, 0),
              QStringLiteral("Cost monitoring shows absolute month-to-date costs only."));
    EXPECT_EQ(DataSettings::budgetExplanation(true, 200),
              QStringLiteral("Shows percent-of-budget, budget bars, and budget alerts."));
    // A negative target does not count as a budget: -5 gives the same text as passing false, even
    // with a target of 200.
    EXPECT_EQ(DataSettings::budgetExplanation(true, -5), DataSettings::budgetExplanation(false, 200));
    // 1234.6 is rounded to a whole number, not cut off. The locale is passed in, so the grouping
    // comma does not depend on the machine running the test.
    EXPECT_EQ(DataSettings::budgetTargetText(1234.6, QLocale(QStringLiteral("en_US"))), QStringLiteral("1,235"));
}

TEST(ConnectionSettingsTest, PairedDevicesLineAndCarrierNotice) {
    // A fixed clock passed to each call keeps the ages exact however long the test takes.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const auto t = now.toSecsSinceEpoch();
    EXPECT_EQ(ConnectionSettings::pairedDevicesLine(2, t - 300, now),
              QStringLiteral("Paired devices: 2 phones (last fetch 5 min ago)"));
    // A last fetch of 0 means that none has happened; it is not read as a date in 1970.
    EXPECT_EQ(ConnectionSettings::pairedDevicesLine(1, 0, now), QStringLiteral("Paired devices: 1 phone (last fetch never)"));
    // The device count is looked at first: with none paired, even a fetch 10 seconds ago is left
    // out.
    EXPECT_EQ(ConnectionSettings::pairedDevicesLine(0, t - 10, now), QStringLiteral("No paired device has connected yet."));
    // A timestamp 5 seconds ahead of now, as from a clock that was set back, reads as "just now"
    // and not as a negative age.
    EXPECT_EQ(ConnectionSettings::lastFetchText(t + 5, now), QStringLiteral("last fetch just now"));
    // The largest fitting unit is used: 7200 / 3600 gives 2h, and 172800 / 86400 gives 2d where
    // hours would give 48h.
    EXPECT_EQ(ConnectionSettings::lastFetchText(t - 7200, now), QStringLiteral("last fetch 2h ago"));
    EXPECT_EQ(ConnectionSettings::lastFetchText(t - 172800, now), QStringLiteral("last fetch 2d ago"));
    EXPECT_NE(ConnectionSettings::carrierLimitationText(ConnectionSettings::CarrierLimitation::partial),
              ConnectionSettings::carrierLimitationText(ConnectionSettings::CarrierLimitation::withoutMobileSnapshot));
    // No warning about phones while none is paired.
    using L = ConnectionSettings::CarrierLimitation;
    for (const auto limitation : {L::partial, L::withoutMobileSnapshot}) {
        EXPECT_FALSE(ConnectionSettings::carrierLimitationNotice(limitation, 0));
        // The notice is an optional, which equals a plain text only when it holds that text, so
        // this also proves that it is present.
        EXPECT_EQ(ConnectionSettings::carrierLimitationNotice(limitation, 1),
                  ConnectionSettings::carrierLimitationText(limitation));
    }
    EXPECT_FALSE(ConnectionSettings::carrierLimitationNotice(std::nullopt, 2));
}

TEST(MenuBarGlanceSettingsTest, RotationPreviewChipsAndSliders) {
    using namespace MenuBarGlanceSettings;
    EXPECT_EQ(rotationStatus(3, 10).text, QStringLiteral("Currently rotating 3 items every 10s."));
    EXPECT_FALSE(rotationStatus(3, 10).warning);
    // With nothing to rotate the status turns into a warning that tells the user what to enable,
    // and the interval drops out of the text.
    EXPECT_TRUE(rotationStatus(0, 10).warning);
    EXPECT_EQ(rotationStatus(0, 10).text, QStringLiteral("Show a window or enable a chip to see rotation in the tray."));

    // Placeholders are filled with sample values, here 73, and the text around them, such as the
    // closing percent sign, is kept. An empty template still leaves the prefix with its trailing
    // space.
    EXPECT_EQ(templatePreview(QStringLiteral("${pct}%")), QStringLiteral("Preview: 73%"));
    EXPECT_EQ(templatePreview(QStringLiteral("${days_left}")), QStringLiteral("Preview: 12"));
    EXPECT_EQ(templatePreview(QString()), QStringLiteral("Preview: "));
    EXPECT_EQ(templatePreview(QStringLiteral("${slug} ${pct}%")), QStringLiteral("Preview: claude 73%"));

    using C = MenuBarSystemChip;
    auto chips = toggledChips({}, C::daysLeftInMonth);
    chips = toggledChips(chips, C::budgetTotalDollar);
    EXPECT_EQ(chips, (std::vector<C>{C::daysLeftInMonth, C::budgetTotalDollar}));
    // Toggling returns a new list and leaves its argument alone, so adding a chip and toggling it
    // again must give back the same chips in the same order.
    EXPECT_EQ(toggledChips(toggledChips(chips, C::apiSpendTotalDollar), C::apiSpendTotalDollar), chips);

    EXPECT_EQ(secondsValueText(cyclingInterval.minimum), QStringLiteral("5s"));
    EXPECT_EQ(secondsValueText(cyclingInterval.maximum), QStringLiteral("60s"));
    // The value is a fraction of one, so 0.8 is shown as 80%.
    EXPECT_EQ(percentValueText(0.8), QStringLiteral("80%"));
    EXPECT_EQ(conditionalThreshold.step, 0.05);
    EXPECT_GT(greenUntil.maximum, orangeUntil.minimum) << "green above orange can be set";

    // Each format says what the tray here shows of it; those whose words
    // the icon has no room for say where the label is.
    std::set<QString> notes;
    // The set drops duplicates, so equal sizes mean that no two formats share a note.
    for (auto format : menubar_format::allCases()) notes.insert(formatShownNote(format));
    EXPECT_EQ(notes.size(), menubar_format::allCases().size());
    for (auto format : {MenuBarFormat::shortLabel, MenuBarFormat::longLabel, MenuBarFormat::customTemplate})
        EXPECT_TRUE(formatShownNote(format).contains(QStringLiteral("tooltip"))) << menubar_format::rawValue(format);
}

// The connection and menu-bar pages' built texts under a Polish interface:
// every one is answered by the Polish table.
TEST(SettingsPresentationPolishTest, BuiltTextsComeFromThePolishTable) {
    // QCoreApplication keeps references to argc and argv, so these locals are declared before it
    // and outlive it. The probe is declared after it and is destroyed first.
    int argc = 1;
    char name[] = "shared_settings_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    testing::PolishLookupProbe polish;
    // Fatal because without the Polish table the comparisons below would say nothing about the
    // translations.
    ASSERT_TRUE(polish.loaded());
    EXPECT_EQ(ConnectionSettings::backgroundSyncFailureNote(),
              QStringLiteral("Nie udało się zmienić synchronizacji w tle. Spróbuj ponownie."));
    EXPECT_EQ(MenuBarGlanceSettings::rotationStatus(3, 10).text, QStringLiteral("Obecnie w rotacji: 3, co 10 s."));
    // The result is dropped on purpose: the call only sends its text through the lookup, and the
    // last check of the test reports a text that the table does not answer. The other bare calls
    // here work the same way.
    MenuBarGlanceSettings::rotationStatus(0, 10);
    MenuBarGlanceSettings::templatePreview(QStringLiteral("${pct}%"));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    EXPECT_EQ(ConnectionSettings::pairedDevicesLine(2, now.toSecsSinceEpoch() - 300, now),
              QStringLiteral("Sparowane urządzenia — telefony: 2 (ostatnie pobranie: 5 min temu)"));
    ConnectionSettings::pairedDevicesLine(0, 0, now);
    // The kit's ages in both wordings, every step.
    using SettingsFormatting::AgeWording;
    EXPECT_EQ(SettingsFormatting::relativeAge(7200, AgeWording::fullUnits), QStringLiteral("2 godz. temu"));
    // The ages hit one and two of each unit, as 60 and 120 seconds or 3600 and 7200, plus zero, so
    // singular and plural texts are both requested. Seven ages in two wordings make 14 lookups.
    for (std::int64_t age : {0, 60, 120, 3600, 7200, 86400, 172800})
        for (auto wording : {AgeWording::shortUnits, AgeWording::fullUnits}) SettingsFormatting::relativeAge(age, wording);
    for (auto limitation : {ConnectionSettings::CarrierLimitation::partial,
                            ConnectionSettings::CarrierLimitation::withoutMobileSnapshot})
        ConnectionSettings::carrierLimitationText(limitation);
    // The note is an optional read without a check; requiresApproval is the status for which one
    // is expected.
    EXPECT_TRUE(ConnectionSettings::backgroundSyncStatusNote(platform::LoginItemStatus::requiresApproval)
                    ->startsWith(QStringLiteral("Synchronizacja w tle")));
    ConnectionSettings::backgroundSyncUnmaskAction();
    ConnectionSettings::backgroundSyncUnmaskFailureNote();
    for (const auto& row : MenuBarGlanceSettings::chipRows()) EXPECT_NE(row.title, row.description);
    for (auto format : menubar_format::allCases()) MenuBarGlanceSettings::formatShownNote(format);
    // Joining the unanswered texts and comparing with an empty string prints the missing ones on
    // failure, where a size check would give only a number. It must stay last, after all the
    // lookups.
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

// The approval note only where the platform says the user must act.
TEST(ConnectionSettingsTest, BackgroundSyncShowsOnAndAsksOnlyWhenApprovalIsNeeded) {
    using St = platform::LoginItemStatus;
    struct Case {
        St status;
        bool on;
        bool note;
    };
    // requiresApproval is the one status here with both values true: the switch already shows on
    // while the note asks the user to act. The two unregistered states show off and stay silent.
    for (const Case c : {Case{St::enabled, true, false}, Case{St::requiresApproval, true, true},
                         Case{St::notRegistered, false, false}, Case{St::notFound, false, false}}) {
        // All cases share the same two checks, so the status is added to the failure output to
        // tell them apart.
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(ConnectionSettings::backgroundSyncShowsOn(c.status), c.on);
        EXPECT_EQ(ConnectionSettings::backgroundSyncStatusNote(c.status).has_value(), c.note);
    }
}

TEST(ConnectionLogPresentationTest, FoldsOnlyEqualNeighbours) {
    using E = PrivacyAuditLog::Entry;
    using Clock = PrivacyAuditLog::Clock;
    const auto t0 = Clock::time_point(std::chrono::seconds(1000));
    // Builds an entry s seconds from t0, with negative values before it. Each gets a fresh id, so
    // entries can fold together only if ids are left out of the comparison.
    auto e = [&](int s, const char* host, std::optional<int> code) {
        return E::make(QUuid::createUuid(), t0 + std::chrono::seconds(s), host, "Usage fetch", "ok", code);
    };
    // The first three entries match apart from id and time and fold into one group. Then come 200,
    // 429 and 200: the two 200s stay apart because 429 lies between them, which makes four groups.
    // The run's times are 1, 3 and 2, so its newest entry is neither first nor last.
    const auto groups = ConnectionLogPresentation::groupedEntries(
        {e(1, "api.anthropic.com", std::nullopt), e(3, "api.anthropic.com", std::nullopt),
         e(2, "api.anthropic.com", std::nullopt), e(0, "api.anthropic.com", 200), e(-1, "api.anthropic.com", 429),
         e(-2, "api.anthropic.com", 200)});
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_EQ(groups[0].entry.timestamp, t0 + std::chrono::seconds(3)) << "the newest of the run";
    EXPECT_EQ(ConnectionLogPresentation::badge(groups[0].count), QStringLiteral("×3"));
    // A group of one gets an empty badge, so "×1" is not shown.
    EXPECT_EQ(ConnectionLogPresentation::badge(groups[1].count), QString());
    // The response code follows the outcome after a middle dot.
    EXPECT_EQ(ConnectionLogPresentation::outcomeText(groups[1].entry), QStringLiteral("ok · 200"));
    // Holds only if the id is already in upper case; QUuid::toString produces lower case.
    EXPECT_EQ(groups[0].id, groups[0].id.toUpper());

    setPolishLanguageOverride(true);
    EXPECT_EQ(ConnectionLogPresentation::texts().title, QStringLiteral("Dziennik połączeń"));
    EXPECT_EQ(ConnectionLogPresentation::texts().clear, QStringLiteral("Wyczyść"));
    setPolishLanguageOverride(false);
    EXPECT_EQ(ConnectionLogPresentation::texts().clear, QStringLiteral("Clear log"));
    // The override outlasts the test, so nullopt takes it away again for tests that run later in
    // this process. The EXPECT checks above do not leave the function on failure, so this line is
    // still reached.
    setPolishLanguageOverride(std::nullopt);
}

}  // namespace
}  // namespace corvane
