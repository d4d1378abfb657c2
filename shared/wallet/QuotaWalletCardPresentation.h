#pragma once
// What the quota wallet card shows, as texts, colour roles and visibility:
// the banked-reset count with its detail line, the credit balances, the
// advice badge and the timeline rows. The card itself only draws this.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "shared/kit/Money.h"
#include "shared/kit/VisualKit.h"
#include "shared/wallet/QuotaWalletAdvisor.h"
#include "shared/wallet/QuotaWalletTimeline.h"

namespace corvane {

// Provider key or stable window id to the label a card shows for it.
using TodayLabelFunction = std::function<std::string(const std::string&)>;

// A capsule badge: its text, the text colour and the capsule fill.
struct KitBadgeModel {
    QString text;
    KitTint color;
    KitTint fill;
    bool operator==(const KitBadgeModel&) const = default;
};

struct QuotaWalletCardPresentation {
    struct EventRow {
        std::string id;
        std::string symbolName;
        KitTint kindColor;
        QString title;
        std::optional<KitBadgeModel> originBadge;
        QString detail;  // time, window label, "upcoming", joined by " · "
        QString accessibilityLabel;
        bool operator==(const EventRow&) const = default;
    };

    inline static const std::string accessibilityIdentifier = "today-quota-wallet";
    inline static const std::string adviceAccessibilityIdentifier = "wallet-advice-readonly";
    inline static const std::string symbolName = "wallet.pass";

    QString title;
    QString balanceCaption;
    QString valueText;   // the count, or "Not reported"
    QString detailText;  // provider name, and the per-reset note when it applies
    // Without a banked-reset count the card says so in one quiet line in
    // place of the count and gives no advice: there is nothing to weigh up.
    bool reportsBankedResets = false;
    QString quietLine;  // "OpenAI · banked resets not reported"
    std::vector<CorvaneMoneyEntry> balances;  // money balances
    QString creditsCaption;                   // "Balance"
    std::optional<QString> creditsText;       // "5.39 credits": a count, not money
    bool isRedacted = false;
    KitBadgeModel adviceBadge;
    QString adviceExplanation;
    QString adviceAccessibilityLabel;  // "Suggestion: Hold"
    QString adviceAccessibilityValue;
    QString timelineHeading;
    std::vector<EventRow> events;  // empty: no timeline block

    // No balance column without a balance of either kind.
    bool showsBalances() const { return !balances.empty() || creditsText.has_value(); }
    bool showsTimeline() const { return !events.empty(); }
    bool showsAdvice() const { return reportsBankedResets; }

    static QuotaWalletCardPresentation make(const CorvaneWalletState& wallet,
                                            const std::vector<QuotaWalletTimelineEvent>& events,
                                            const QuotaWalletAdvice& advice, Date now,
                                            const TodayLabelFunction& displayName,
                                            const TodayLabelFunction& windowLabel, bool isRedacted,
                                            const QLocale& locale = QLocale(),
                                            const QTimeZone& timeZone = QTimeZone::systemTimeZone());

    static KitTint adviceColor(const QuotaWalletAdvice& advice);
    static KitTint kindColor(QuotaWalletTimelineEvent::Kind kind);

    bool operator==(const QuotaWalletCardPresentation&) const = default;
};

}  // namespace corvane
