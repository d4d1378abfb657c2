#pragma once
// The read-only card of one provider's quota wallet: banked resets, credit
// balances, the use-or-hold suggestion and the timeline. It computes
// nothing: the caller hands in the wallet, the built timeline and the
// decided advice. The Today screen shows one per wallet; the provider detail
// shows its provider's.

#include <vector>

#include "shared/kitwidgets/CardChrome.h"
#include "shared/wallet/QuotaWalletAdvisor.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"
#include "shared/wallet/QuotaWalletModel.h"
#include "shared/wallet/QuotaWalletTimeline.h"

namespace corvane {

class CorvaneMoneyLabel;

class QuotaWalletCard : public CardChrome {
    Q_OBJECT
public:
    QuotaWalletCard(CorvaneWalletState wallet, std::vector<QuotaWalletTimelineEvent> events, QuotaWalletAdvice advice,
                    Date now, TodayLabelFunction displayName, TodayLabelFunction windowLabel, bool isRedacted,
                    QWidget* parent = nullptr);

    // Each rebuilds the card's content.
    void setDisplayName(TodayLabelFunction displayName);
    void setWindowLabel(TodayLabelFunction windowLabel);
    void setRedacted(bool isRedacted);

    const QuotaWalletCardPresentation& presentation() const { return presentation_; }
    // One per credit balance, top to bottom.
    std::vector<CorvaneMoneyLabel*> balanceLabels() const;
    bool takeFigures(QWidget& draft) override;

private:
    void rebuild();

    CorvaneWalletState wallet_;
    std::vector<QuotaWalletTimelineEvent> events_;
    QuotaWalletAdvice advice_;
    Date now_;
    TodayLabelFunction displayName_;
    TodayLabelFunction windowLabel_;
    bool isRedacted_;
    QuotaWalletCardPresentation presentation_;
    QWidget* body_ = nullptr;
};

}  // namespace corvane
