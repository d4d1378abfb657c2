#pragma once
// Texts, colour roles and visibility of the Today cards: the section header's
// count badge, the needs-attention rows, the available-now rows with their
// bars, and the data-state banner. The cards only draw what these return.

#include <cstdint>
#include <optional>
#include <string>

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "shared/kit/DataAvailability.h"
#include "shared/kit/VisualKit.h"
#include "shared/today/TodayAttentionPolicy.h"
#include "shared/today/TodayCapacityRows.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"

namespace corvane {

// Basis points as a whole percentage, halves away from zero (8550 gives 86).
std::int64_t roundedPercent(std::int64_t basisPoints);

namespace today_section_header {
// A badge only from two on.
std::optional<QString> badgeText(std::optional<std::int64_t> count, const QLocale& locale = QLocale());
}  // namespace today_section_header

namespace today_attention_card {
inline constexpr const char* accessibilityIdentifier = "today-needs-attention";
inline constexpr const char* symbolName = "exclamationmark.circle";
QString title();
// "86%".
QString percentText(std::int64_t basisPoints);
// The window's label, else the provider's; "Your paired desktop" for the desktop item.
QString rowDetail(const TodayAttentionItem& item, const TodayLabelFunction& displayName,
                  const TodayLabelFunction& windowLabel);
// "Resets …", "Expires …" or "Last read …"; `clockNow` is the current time.
std::optional<QString> dueText(const TodayAttentionItem& item, Date clockNow, const QLocale& locale = QLocale(),
                               const QTimeZone& timeZone = QTimeZone::systemTimeZone());
// What became of a failed refresh, in the words the Providers screen uses.
std::optional<QString> failureText(const TodayAttentionItem& item);
KitTint tint(TodayAttentionKind kind);
// The row's heading and tint: its kind's, except for a refresh that waits at
// the keyring's unlock prompt, which waits for the person and did not fail.
QString heading(const TodayAttentionItem& item);
KitTint tint(const TodayAttentionItem& item);
// A row is a button only with an action and a provider to select.
bool isSelectable(const TodayAttentionItem& item, bool hasAction);
std::string rowIdentifier(const TodayAttentionItem& item);
}  // namespace today_attention_card

namespace today_capacity_card {
inline constexpr const char* accessibilityIdentifier = "today-available-now";
inline constexpr const char* symbolName = "gauge.with.dots.needle.33percent";
QString title();
// "15% left", or "Not reported".
QString remainingText(const TodayCapacityRow& row);
// Countdown with its clock, then the state note when the figure is not known.
QString resetText(const TodayCapacityRow& row, Date now, const QLocale& locale = QLocale(),
                  const QTimeZone& timeZone = QTimeZone::systemTimeZone());
KitTint tint(const TodayCapacityRow& row);
// The filled share of the bar (0…1); none without a figure, and then no bar.
std::optional<double> barFraction(const TodayCapacityRow& row);
QString accessibilityValue(const TodayCapacityRow& row, Date now, const QLocale& locale = QLocale(),
                           const QTimeZone& timeZone = QTimeZone::systemTimeZone());
std::string rowIdentifier(const TodayCapacityRow& row);
}  // namespace today_capacity_card

namespace today_data_state_banner {
inline constexpr const char* accessibilityIdentifier = "today-data-state-banner";
// "Affects: A, B"; none when the banner names no provider.
std::optional<QString> affectedText(const CorvaneDataStateBanner& banner, const TodayLabelFunction& displayName);
KitTint iconTint(CorvaneDataStateBanner::Kind kind);
KitTint background(CorvaneDataStateBanner::Kind kind);
}  // namespace today_data_state_banner

}  // namespace corvane
