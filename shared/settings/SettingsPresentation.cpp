/*
 * Computes the texts and choices of three settings pages from plain arguments, so the same input
 * gives the same answer apart from the language and locale in use. Stored values, status codes and
 * the current time come in as parameters, and strings, indexes or new lists go back; nothing here
 * reads or writes a setting. Several functions build on each other: the paired-devices line embeds
 * the last-fetch text, which in turn takes its age wording from SettingsFormatting. An empty
 * optional means there is nothing to show.
 */
#include "shared/settings/SettingsPresentation.h"

#include "shared/kit/WidgetTexts.h"
#include "shared/settings/SettingsFormatting.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
QString t(const char* context, const char* english) { return QCoreApplication::translate(context, english); }
}  // namespace

namespace DataSettings {

// Built on first use and kept for the life of the program, so callers may hold the reference.
// Caching is fine because the titles are not translated.
const std::vector<IntervalChoice>& intervalChoices() {
    static const std::vector<IntervalChoice> choices = [] {
        std::vector<IntervalChoice> v;
        for (double m : {1, 2, 5, 10, 15, 30, 60, 90, 120}) v.push_back({m, QString::asprintf("%.0f min", m)});
        return v;
    }();
    return choices;
}

// Exact comparison of doubles works because the choices are small whole numbers, which a double
// holds exactly. A stored 5 gives index 2; a stored 7 or 5.5 matches nothing and is not rounded to
// a neighbour.
std::optional<int> choiceIndex(double storedMinutes) {
    const auto& c = intervalChoices();
    for (int i = 0; i < static_cast<int>(c.size()); ++i)
        if (c[i].minutes == storedMinutes) return i;
    return std::nullopt;
}

// The limit is exclusive: of the offered choices 1 and 2 minutes are fast, while the default of 5
// is not.
bool isFast(double minutes) { return minutes < 5; }

bool showsFastRefreshNote(double newMinutes, bool acknowledged) { return isFast(newMinutes) && !acknowledged; }

QString budgetExplanation(bool monitoringEnabled, double monthlyBudgetUSD) {
    // Monitoring without a positive budget gets the second text, since a percentage needs an
    // amount to relate to.
    if (monitoringEnabled && monthlyBudgetUSD > 0)
        return t("SettingsDataSection", "Shows percent-of-budget, budget bars, and budget alerts.");
    return t("SettingsDataSection", "Cost monitoring shows absolute month-to-date costs only.");
}

QString budgetTargetText(double monthlyBudgetUSD, const QLocale& locale) {
    // Rounds for display: 1234.4 becomes "1,234" in a US English locale.
    return locale.toString(monthlyBudgetUSD, 'f', 0);
}

}  // namespace DataSettings

namespace ConnectionSettings {

namespace {
QString c(const char* english) { return t("SettingsConnectionSection", english); }
}  // namespace

QString lastFetchText(std::int64_t lastDeviceFetchAt, const QDateTime& now) {
    // Zero has to be caught before the subtraction, or it would read as an age counted from 1970,
    // many thousands of days.
    if (lastDeviceFetchAt == 0) return c("last fetch never");
    // A fetch time ahead of now makes the age negative, which relativeAge() words as "just now".
    const std::int64_t age = now.toSecsSinceEpoch() - lastDeviceFetchAt;
    return c("last fetch %1").arg(SettingsFormatting::relativeAge(age));
}

QString pairedDevicesLine(std::uint32_t count, std::int64_t lastDeviceFetchAt, const QDateTime& now) {
    // With no devices the fetch time is ignored, even when one is given.
    if (count == 0) return c("No paired device has connected yet.");
    const QString devices = count == 1 ? c("Paired devices: %1 phone (%2)") : c("Paired devices: %1 phones (%2)");
    // The count goes in first and the fetch text last, so the inserted text is not searched for
    // places. Two devices fetched 300 s ago give "Paired devices: 2 phones (last fetch 5 min
    // ago)".
    return devices.arg(count).arg(lastFetchText(lastDeviceFetchAt, now));
}

QString carrierLimitationText(CarrierLimitation limitation) {
    if (limitation == CarrierLimitation::partial)
        return c("Part of what this computer tracks is not sent to paired phones yet: it uses a limit window this "
                 "version of the mobile app does not know. Everything else syncs normally.");
    return c("This computer is publishing usage that paired phones cannot read. Update Corvane on this computer and "
             "on the phone; if both are already current, this is a fault worth reporting.");
}

std::optional<QString> carrierLimitationNotice(std::optional<CarrierLimitation> limitation,
                                               std::uint32_t pairedDeviceCount) {
    // Both conditions are needed, and this check must stay ahead of the dereference below.
    if (!limitation || pairedDeviceCount == 0) return std::nullopt;
    return carrierLimitationText(*limitation);
}

QString backgroundSyncFailureNote() { return c("Background sync could not be changed. Try again."); }

bool backgroundSyncShowsOn(platform::LoginItemStatus status) {
    // Waiting for approval counts as on, so the switch keeps showing the user's choice while
    // backgroundSyncStatusNote() explains why sync cannot start yet.
    return status == platform::LoginItemStatus::enabled || status == platform::LoginItemStatus::requiresApproval;
}

std::optional<QString> backgroundSyncStatusNote(platform::LoginItemStatus status) {
    if (status != platform::LoginItemStatus::requiresApproval) return std::nullopt;
    return c("Background sync is masked in systemd on this computer, so it cannot start. Unmask it to finish "
             "enabling background sync.");
}

QString backgroundSyncUnmaskAction() { return c("Unmask background sync"); }

QString backgroundSyncUnmaskFailureNote() {
    return c("Background sync could not be unmasked. Run \u201csystemctl --user unmask "
             "dev.fennory.corvane.publisher.service\u201d (a mask set for all users needs an administrator), then "
             "try again.");
}

}  // namespace ConnectionSettings

namespace MenuBarGlanceSettings {

// Truncates instead of rounding: 12.9 shows as "12s". rotationStatus() treats its interval the
// same way, so both show the same number.
QString secondsValueText(double seconds) { return QString::number(static_cast<long long>(std::trunc(seconds))) + 's'; }

QString percentValueText(double ratio) { return shownPercentText(ratio); }

RotationStatus rotationStatus(int count, double intervalSec) {
    // A count of zero or less gives the hint with the warning flag set. Otherwise 3 items at 10.0
    // seconds read "Currently rotating 3 items every 10s."
    if (count > 0)
        return {t("SettingsGlanceMenuBarCard", "Currently rotating %1 items every %2s.")
                    .arg(count)
                    .arg(static_cast<long long>(std::trunc(intervalSec))),
                false};
    return {t("SettingsGlanceMenuBarCard", "Show a window or enable a chip to see rotation in the tray."), true};
}

QString formatShownNote(MenuBarFormat format) {
    const char* c = "SettingsGlanceMenuBarCard";
    // There is no default branch, so compilers that check enum switches can point out a format
    // added without a note. The empty return after the switch covers values outside the enum.
    switch (format) {
        case MenuBarFormat::dotOnly:
            return t(c, "The tray icon shows a coloured dot for each window; the whole label is in the icon's tooltip.");
        case MenuBarFormat::percentOnly:
            return t(c, "The tray icon shows the first figure in its colour; the whole label is in the icon's tooltip.");
        case MenuBarFormat::shortLabel:
            return t(c, "This desktop's tray shows an icon only: the dots and the first figure. The short label is in "
                        "the icon's tooltip.");
        case MenuBarFormat::longLabel:
            return t(c, "This desktop's tray shows an icon only, with no room for words: the dots and the first "
                        "figure, as for the short label. The long label is in the icon's tooltip.");
        case MenuBarFormat::symbol:
            return t(c, "The tray icon shows the provider's symbol and the first figure; the whole label is in the "
                        "icon's tooltip.");
        case MenuBarFormat::customTemplate:
            return t(c, "This desktop's tray shows an icon only: the dots and the first figure. The template's text "
                        "is in the icon's tooltip.");
    }
    return {};
}

// Fixed figures make the preview depend on the template alone, not on live usage.
TemplateContext previewContext() { return {"claude", "5h session", 0.73, 73, 100, 27, 12}; }

QString templatePreview(const QString& customTemplate) {
    return QStringLiteral("Preview: ") +
           QString::fromStdString(renderCustomTemplate(customTemplate.toStdString(), previewContext()));
}

// Built anew on each call because the titles and descriptions are translated; a static list would
// keep the language of its first use.
std::vector<ChipRow> chipRows() {
    auto m = [](const char* english) { return t("SettingsGlanceMenuBarCard", english); };
    using C = MenuBarSystemChip;
    return {
        {C::budgetTotalDollar, m("Monthly spend ($)"), m("Total monthly AI spend in dollars across every enabled provider.")},
        {C::budgetTotalPercent, m("Monthly spend (% of budget)"), m("Same total, expressed as percent of your monthly budget.")},
        {C::budgetRemainingDollar, m("Budget remaining ($)"), m("How much of your budget is still uncommitted this month.")},
        {C::apiSpendTotalDollar, m("API spend total ($)"), m("Pay-as-you-go API spend MTD only (subscriptions excluded).")},
        {C::subscriptionsTotalDollar, m("Subscriptions total ($)"), m("Sum of all enabled subscription monthly fees.")},
        {C::daysLeftInMonth, m("Days left in month"), m("Days until the natural month rolls over.")},
        {C::mostRecentChange, m("Most recently changed window"),
         m("Whichever subscription window had the biggest delta since the previous refresh.")},
    };
}

// Works on its own copy, so the caller's list changes only if the result is stored. Switching a
// chip off and on moves it to the end: toggling A in {A, B} gives {B}, and toggling it again gives
// {B, A}. If a chip occurs twice, one call removes just the first.
std::vector<MenuBarSystemChip> toggledChips(std::vector<MenuBarSystemChip> chips, MenuBarSystemChip chip) {
    const auto it = std::find(chips.begin(), chips.end(), chip);
    if (it != chips.end()) chips.erase(it);
    else chips.push_back(chip);
    return chips;
}

}  // namespace MenuBarGlanceSettings

}  // namespace corvane
