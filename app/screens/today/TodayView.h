#pragma once
// The Today screen: a column of cards drawn from one finished presentation
// model. It holds no state and starts no timer; a host builds a new view
// whenever its model changes. Several views may share one model, each
// drawing its own allowed sections (the overview places two).

#include <set>
#include <vector>

#include <QWidget>

#include "app/screens/today/TodayWidgetKit.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/today/TodayPresentationModel.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"

namespace corvane {

class TodayRecentlyChangedCard : public CardChrome {
    Q_OBJECT
public:
    TodayRecentlyChangedCard(const std::vector<CorvaneChangeEntry>& entries, const TodayLabelFunction& displayName,
                             const TodayLabelFunction& windowLabel, const ProviderAction& onSelect,
                             QWidget* parent = nullptr);
};

class TodaySpendCard : public CardChrome {
    Q_OBJECT
public:
    TodaySpendCard(const TodayPresentationModel& model, bool isRedacted, const TodayLabelFunction& displayName,
                   QWidget* parent = nullptr);
};

class TodayView : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    // Without `onSelectProvider` no row of any card can be clicked.
    TodayView(const TodayPresentationModel& model, std::set<TodaySectionID> allowed, bool showsDataStateBanner,
              bool isRedacted, ProviderAction onSelectProvider = {}, QWidget* parent = nullptr);

    // The banner (when drawn) and the cards, top to bottom.
    std::vector<QWidget*> drawnChildren() const;
    bool takeFigures(QWidget&) override { return true; }
};

}  // namespace corvane
