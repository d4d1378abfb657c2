/*
 * Turns a wallet, its timeline events and one piece of advice into finished texts, tints and
 * flags, so whoever draws the card needs no further lookup. make() fills the result field by
 * field, with adviceColor() and kindColor() supplying the colour roles. Nothing is cached or
 * shared between calls. Locale, time zone and current time come in as arguments, and event rows
 * keep the order they are given in.
 */
#include "shared/wallet/QuotaWalletCardPresentation.h"

#include <QCoreApplication>
#include <QStringList>

#include "shared/kit/WidgetTexts.h"
#include "shared/model/CreditsText.h"

namespace corvane {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QuotaWalletCard", text); }

QString utf8(const std::string& text) { return QString::fromStdString(text); }

const QString kSeparator = QStringLiteral(" · ");

}  // namespace

KitTint QuotaWalletCardPresentation::adviceColor(const QuotaWalletAdvice& advice) {
    switch (advice.kind) {
        case QuotaWalletAdvice::Case::use: return {KitColor::accent, 1};
        case QuotaWalletAdvice::Case::hold: return {KitColor::primary, 0.72};
        case QuotaWalletAdvice::Case::noRecommendation: return {KitColor::secondary, 1};
    }
    // Reached only if the value matches no enumerator; the switch has no default, so compilers can
    // warn when a new case is left out.
    return {KitColor::secondary, 1};
}

KitTint QuotaWalletCardPresentation::kindColor(QuotaWalletTimelineEvent::Kind kind) {
    using Kind = QuotaWalletTimelineEvent::Kind;
    switch (kind) {
        case Kind::granted: return {KitColor::accent, 1};
        case Kind::redeemedDetected: return {KitColor::secondary, 1};
        case Kind::expiring: return {KitColor::warning, 1};
        case Kind::naturalReset: return {KitColor::primary, 0.72};
    }
    return {KitColor::primary, 1};
}

// displayName has to hold a callable, since it runs for every wallet; windowLabel is called only
// for events that carry a window id.
QuotaWalletCardPresentation QuotaWalletCardPresentation::make(const CorvaneWalletState& wallet,
                                                              const std::vector<QuotaWalletTimelineEvent>& events,
                                                              const QuotaWalletAdvice& advice, Date now,
                                                              const TodayLabelFunction& displayName,
                                                              const TodayLabelFunction& windowLabel, bool isRedacted,
                                                              const QLocale& locale, const QTimeZone& timeZone) {
    QuotaWalletCardPresentation p;
    p.title = tr("Quota Wallet");
    p.balanceCaption = tr("Banked resets");
    // A count of zero is still a report and shows as "0"; only an absent count gives "Not
    // reported".
    p.valueText = wallet.bankedResetCount ? QString::number(*wallet.bankedResetCount) : tr("Not reported");
    QStringList detail{utf8(displayName(wallet.providerKey))};
    // Needs a count as well: without one, the quiet line below already says that nothing was
    // reported.
    if (!wallet.resetDetailsKnown && wallet.bankedResetCount) detail << tr("no per-reset detail from the provider");
    p.detailText = detail.join(kSeparator);
    p.reportsBankedResets = wallet.bankedResetCount.has_value();
    if (!p.reportsBankedResets)
        p.quietLine = utf8(displayName(wallet.providerKey)) + kSeparator + tr("banked resets not reported");

    for (const auto& balance : wallet.creditBalances)
        p.balances.push_back({CorvaneMoneySemantic::creditBalance, balance, wallet.providerKey, wallet.refreshedAt});
    p.creditsCaption = tr("Balance");
    p.creditsText = credits_text::text(wallet.creditsBalance, locale);
    // Passed on as a flag only; the balances and texts above are stored in full either way.
    p.isRedacted = isRedacted;

    // Filled in even without a banked-reset count; showsAdvice() is what keeps it off the card
    // then.
    const KitTint color = adviceColor(advice);
    // The fill scales the tint's own opacity: hold has 0.72, so its capsule gets 0.72 * 0.14 =
    // 0.1008, while use gets 0.14.
    p.adviceBadge = {advice.headline(), color, {color.color, color.opacity * 0.14}};
    p.adviceExplanation = advice.explanation();
    // Reads the badge text, so the badge must be set first.
    p.adviceAccessibilityLabel = tr("Suggestion: %1").arg(p.adviceBadge.text);
    p.adviceAccessibilityValue = p.adviceExplanation;

    p.timelineHeading = tr("Timeline");
    for (const auto& event : events) {
        EventRow row;
        row.id = event.id();
        row.symbolName = event.symbolName();
        row.kindColor = kindColor(event.kind);
        row.title = event.title();
        if (event.origin)
            row.originBadge = KitBadgeModel{corvane_wallet_origin::label(*event.origin), {KitColor::accent, 1},
                                            {KitColor::accent, 0.12}};
        QStringList parts{resetMomentText(event.occursAt, now, locale, timeZone)};
        if (event.stableWindowID) parts << utf8(windowLabel(*event.stableWindowID));
        // Strictly later than now, so an event at this very moment is not marked upcoming.
        if (event.isUpcoming(now)) parts << tr("upcoming");
        row.detail = parts.join(kSeparator);
        // Spoken order is title, origin badge, detail, for example "Reset expires, Referral, " and
        // then the detail, which keeps its own separators.
        QStringList spoken{row.title};
        if (row.originBadge) spoken << row.originBadge->text;
        spoken << row.detail;
        row.accessibilityLabel = spoken.join(QStringLiteral(", "));
        p.events.push_back(std::move(row));
    }
    return p;
}

}  // namespace corvane
