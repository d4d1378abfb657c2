#pragma once
// What the data, connection and menu-bar pages of Settings say and offer,
// computed without a display: the refresh-interval choices and the one-time
// fast-refresh note, the budget explanation and target text, the paired-
// devices line, the carrier notice, the rotation status line, the template
// preview, chip order and the sliders' ranges and value texts.

#include "shared/menubar/CustomLabelTemplate.h"
#include "platform/qt/session/login_items.h"
#include "shared/menubar/MenuBarTypes.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

namespace DataSettings {
inline constexpr const char* refreshIntervalKey = "halvorin.refresh.intervalMin";
inline constexpr const char* fastRefreshNoteAcknowledgedKey = "halvorin.refresh.fastRefreshNoteAcknowledged";
inline constexpr double defaultRefreshIntervalMin = 5;

struct IntervalChoice {
    double minutes;
    QString title;  // "%.0f min", not translated
};
const std::vector<IntervalChoice>& intervalChoices();
// The choice showing a stored value, or none ("Select").
std::optional<int> choiceIndex(double storedMinutes);
bool isFast(double minutes);
// After a new interval was stored: whether the fast-refresh note shows.
bool showsFastRefreshNote(double newMinutes, bool acknowledged);

QString budgetExplanation(bool monitoringEnabled, double monthlyBudgetUSD);
// Whole units, grouped as the locale does; the stored amount is untouched.
QString budgetTargetText(double monthlyBudgetUSD, const QLocale& locale = QLocale());
}  // namespace DataSettings

namespace ConnectionSettings {
// lastDeviceFetchAt in seconds since 1970; 0 means never.
QString lastFetchText(std::int64_t lastDeviceFetchAt, const QDateTime& now);
QString pairedDevicesLine(std::uint32_t pairedDeviceCount, std::int64_t lastDeviceFetchAt, const QDateTime& now);

enum class CarrierLimitation { partial, withoutMobileSnapshot };
QString carrierLimitationText(CarrierLimitation limitation);
// The notice under the paired devices: what the last publication could not
// carry, said only while a phone is paired (with none, nobody misses it).
std::optional<QString> carrierLimitationNotice(std::optional<CarrierLimitation> limitation,
                                               std::uint32_t pairedDeviceCount);

QString backgroundSyncFailureNote();
// The switch shows on while the agent is enabled or waits for the user's
// approval (a masked unit), as the platform reports it.
bool backgroundSyncShowsOn(platform::LoginItemStatus status);
// The note under the switch for a status: the approval note, or none.
std::optional<QString> backgroundSyncStatusNote(platform::LoginItemStatus status);
// Offered with the approval note: lifts the mask and enables the agent.
QString backgroundSyncUnmaskAction();
QString backgroundSyncUnmaskFailureNote();
}  // namespace ConnectionSettings

namespace MenuBarGlanceSettings {
struct SliderSpec {
    double minimum;
    double maximum;
    double step;
    double defaultValue;
};
inline constexpr SliderSpec cyclingInterval{5, 60, 5, 10};
inline constexpr SliderSpec conditionalThreshold{0.5, 0.95, 0.05, 0.8};
inline constexpr SliderSpec greenUntil{0.2, 0.7, 0.05, 0.5};
inline constexpr SliderSpec orangeUntil{0.6, 0.95, 0.05, 0.8};

// "10s" and "80%".
QString secondsValueText(double seconds);
QString percentValueText(double ratio);

struct RotationStatus {
    QString text;
    bool warning;  // drawn in orange
};
RotationStatus rotationStatus(int cyclingItemCount, double cyclingIntervalSec);

// What this desktop's tray shows of a label format, and where the rest of
// the label is: a tray icon here has room for marks and one figure, never
// for words.
QString formatShownNote(MenuBarFormat format);

// The fixed sample the template preview renders.
TemplateContext previewContext();
QString templatePreview(const QString& customTemplate);

// One row per chip, in the chips' order: what it shows and what it means.
struct ChipRow {
    MenuBarSystemChip chip;
    QString title;
    QString description;
};
std::vector<ChipRow> chipRows();

// The chips after one toggle: removed when present, else appended.
std::vector<MenuBarSystemChip> toggledChips(std::vector<MenuBarSystemChip> chips, MenuBarSystemChip chip);
}  // namespace MenuBarGlanceSettings

}  // namespace corvane
