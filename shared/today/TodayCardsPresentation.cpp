/*
 * Turns attention items, capacity rows and data-state banners into the texts, tints and row
 * identifiers shown for them. The functions keep no state: clock, locale, time zone and name
 * lookups are passed in, and fixed wording goes through the application's translations. A missing
 * value gives either no text or wording that says so. Percent figures share roundedPercent, while
 * the capacity tint and bar work from raw basis points.
 */
#include "shared/today/TodayCardsPresentation.h"

#include <algorithm>

#include <QCoreApplication>
#include <QStringList>

#include "shared/analytics/WindowForecast.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/ProviderFailure.h"
#include "shared/today/TodayPresentationModel.h"

namespace corvane {

namespace {
// The context name has to match the one in the translation files; when no translation is found, Qt
// returns the source text itself.
QString trTodayCards(const char* text) { return QCoreApplication::translate("TodayCards", text); }
QString cardUtf8(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

std::int64_t roundedPercent(std::int64_t basisPoints) {
    // From the same fraction the other surfaces read (2950 is 0.295, shown as
    // "29%" there), not from the exact quotient.
    return shownPercent(static_cast<double>(basisPoints) / 10000.0);
}

namespace today_section_header {
std::optional<QString> badgeText(std::optional<std::int64_t> count, const QLocale& locale) {
    // A single item gets no badge: counts of 0 and 1 and an unknown count give nothing, and 2 is
    // the first number shown.
    if (!count || *count < 2) return std::nullopt;
    return locale.toString(qlonglong(*count));
}
}  // namespace today_section_header

namespace today_attention_card {

QString title() { return today_section::title(TodaySectionID::needsAttention); }

QString percentText(std::int64_t basisPoints) { return QString::number(roundedPercent(basisPoints)) + QLatin1Char('%'); }

QString rowDetail(const TodayAttentionItem& item, const TodayLabelFunction& displayName,
                  const TodayLabelFunction& windowLabel) {
    // The desktop item has an empty provider key, so it is handled before any lookup by key. A
    // window's label is preferred to the provider's name when the item has both.
    if (item.providerKey.empty()) return trTodayCards("Your paired desktop");
    if (item.stableWindowID) return cardUtf8(windowLabel(*item.stableWindowID));
    return cardUtf8(displayName(item.providerKey));
}

// The same dueAt field means a reset, an expiry or a last reading depending on the kind, so the
// kind picks the wording. Kinds without a date of their own give nothing even if one is set.
std::optional<QString> dueText(const TodayAttentionItem& item, Date clockNow, const QLocale& locale,
                               const QTimeZone& timeZone) {
    if (!item.dueAt) return std::nullopt;
    switch (item.kind) {
        case TodayAttentionKind::limitReached:
        case TodayAttentionKind::nearLimit:
            return trTodayCards("Resets %1").arg(cardUtf8(WindowForecast::resetClockText(*item.dueAt, clockNow, locale, timeZone)));
        case TodayAttentionKind::expiringReset:
            return trTodayCards("Expires %1").arg(resetMomentText(*item.dueAt, clockNow, locale, timeZone));
        case TodayAttentionKind::stale:
            return trTodayCards("Last read %1").arg(resetMomentText(*item.dueAt, clockNow, locale, timeZone));
        case TodayAttentionKind::desktopUpgradeRequired:
        case TodayAttentionKind::needsReauth:
        case TodayAttentionKind::refreshFailed:
        case TodayAttentionKind::waitingForDesktop: return std::nullopt;
    }
    return std::nullopt;
}

// The stored error text is interpreted by ProviderFailure when there is one; otherwise a general
// sentence stands in. Other kinds have no failure text.
std::optional<QString> failureText(const TodayAttentionItem& item) {
    if (item.kind != TodayAttentionKind::refreshFailed) return std::nullopt;
    if (item.failure) return ProviderFailure::of(*item.failure).text();
    return trTodayCards("The provider did not answer the last refresh.");
}

KitTint tint(TodayAttentionKind kind) {
    switch (kind) {
        case TodayAttentionKind::desktopUpgradeRequired:
        case TodayAttentionKind::needsReauth:
        case TodayAttentionKind::refreshFailed:
        case TodayAttentionKind::limitReached: return {KitColor::systemRed, 1};
        case TodayAttentionKind::nearLimit:
        case TodayAttentionKind::expiringReset:
        case TodayAttentionKind::stale: return {KitColor::warning, 1};
        case TodayAttentionKind::waitingForDesktop: return {KitColor::accent, 1};
    }
    // Reached only by a value outside the enum, which gets a neutral tint.
    return {KitColor::secondary, 1};
}

namespace {
// Picks out the one failure that is shown more mildly than other failed refreshes: heading and the
// item's tint both ask here, so its title and colour change together.
bool waitsForUnlock(const TodayAttentionItem& item) {
    return item.kind == TodayAttentionKind::refreshFailed && item.failure &&
           ProviderFailure::of(*item.failure).kind == ProviderFailureKind::keyringWaiting;
}
}  // namespace

QString heading(const TodayAttentionItem& item) {
    if (waitsForUnlock(item)) return trTodayCards("Keyring waiting to be unlocked");
    return today_attention_kind::title(item.kind);
}

// Rows should use this overload. The one taking only a kind cannot see the failure and would
// colour a waiting keyring red.
KitTint tint(const TodayAttentionItem& item) {
    if (waitsForUnlock(item)) return {KitColor::warning, 1};
    return tint(item.kind);
}

// The desktop item is never selectable, since it has no provider to open.
bool isSelectable(const TodayAttentionItem& item, bool hasAction) { return hasAction && !item.providerKey.empty(); }

std::string rowIdentifier(const TodayAttentionItem& item) { return "today-attention-" + item.providerKey; }

}  // namespace today_attention_card

namespace today_capacity_card {

QString title() { return today_section::title(TodaySectionID::availableNow); }

QString remainingText(const TodayCapacityRow& row) {
    const auto remaining = row.remainingBasisPoints();
    // A window without a used figure is worded as unreported, so that it is not mistaken for one
    // with 0% left.
    if (!row.usedBasisPoints() || !remaining) return trTodayCards("Not reported");
    // What the used figure leaves: 37.5 % used shows as 38 %, so 62 % left.
    return trTodayCards("%1% left").arg(100 - std::clamp<std::int64_t>(roundedPercent(*row.usedBasisPoints()), 0, 100));
}

QString resetText(const TodayCapacityRow& row, Date now, const QLocale& locale, const QTimeZone& timeZone) {
    QStringList parts;
    if (!row.resetsAt())
        parts << trTodayCards("reset time not reported");
    else
        parts << resetCountdownText(row.resetsAt(), now, ResetCountdownStyle::withClock, locale, timeZone);
    // Adds a note on the reading's age after the reset part. A known reading needs none; a stale
    // one is marked as the last good value.
    switch (row.window.usedState) {
        case TodayValueState::known: break;
        case TodayValueState::stale: parts << trTodayCards("last known good"); break;
        case TodayValueState::unknown:
        case TodayValueState::error: parts << trTodayCards("never read"); break;
    }
    return parts.join(QStringLiteral(" · "));
}

KitTint tint(const TodayCapacityRow& row) {
    if (!row.usedBasisPoints()) return {KitColor::secondary, 1};
    // Not clamped: a passed limit counts as nothing left.
    const std::int64_t remaining = 10'000 - *row.usedBasisPoints();
    // Limits are inclusive: 9000 used leaves 1000 and is red, 7500 used leaves 2500 and is a
    // warning, 7499 used is accent. At 12000 used the remainder is -2000, which is still red.
    if (remaining <= 1'000) return {KitColor::systemRed, 1};
    if (remaining <= 2'500) return {KitColor::warning, 1};
    return {KitColor::accent, 1};
}

// Gives the share left, not the share used: 2500 used gives 0.75. Use above 10000 gives 0, and a
// slightly negative figure such as -500 is capped at 1. Without a figure there is no bar value at
// all.
std::optional<double> barFraction(const TodayCapacityRow& row) {
    const auto used = row.usedBasisPoints();
    if (!used) return std::nullopt;
    const std::int64_t remaining = *used <= 10'000 ? 10'000 - *used : 0;
    return std::min(double(remaining), 10'000.0) / 10'000.0;
}

// Joins the two texts of the row, so what is read aloud follows any change to their wording.
QString accessibilityValue(const TodayCapacityRow& row, Date now, const QLocale& locale, const QTimeZone& timeZone) {
    return remainingText(row) + QStringLiteral(", ") + resetText(row, now, locale, timeZone);
}

std::string rowIdentifier(const TodayCapacityRow& row) { return "today-capacity-" + row.providerKey; }

}  // namespace today_capacity_card

namespace today_data_state_banner {

std::optional<QString> affectedText(const CorvaneDataStateBanner& banner, const TodayLabelFunction& displayName) {
    // A banner that names no provider gets no line, rather than an "Affects:" with nothing after
    // it.
    if (banner.providerKeys.empty()) return std::nullopt;
    QStringList names;
    for (const auto& key : banner.providerKeys) names << cardUtf8(displayName(key));
    return trTodayCards("Affects: %1").arg(names.join(QStringLiteral(", ")));
}

KitTint iconTint(CorvaneDataStateBanner::Kind kind) {
    using Kind = CorvaneDataStateBanner::Kind;
    switch (kind) {
        case Kind::desktopUpgradeRequired:
        case Kind::needsReauth: return {KitColor::systemRed, 1};
        case Kind::temporarilyUnavailable:
        case Kind::stale: return {KitColor::warning, 1};
        case Kind::waitingForDesktop: return {KitColor::accent, 1};
    }
    return {KitColor::secondary, 1};
}

// Groups the kinds as iconTint does, so a new kind belongs in both switches. The middle group uses
// systemYellow here where the icon uses the warning colour.
KitTint background(CorvaneDataStateBanner::Kind kind) {
    using Kind = CorvaneDataStateBanner::Kind;
    switch (kind) {
        case Kind::desktopUpgradeRequired:
        case Kind::needsReauth: return {KitColor::systemRed, 0.12};
        case Kind::temporarilyUnavailable:
        case Kind::stale: return {KitColor::systemYellow, 0.15};
        case Kind::waitingForDesktop: return {KitColor::accent, 0.12};
    }
    return {KitColor::quaternary, 1};
}

}  // namespace today_data_state_banner

}  // namespace corvane
