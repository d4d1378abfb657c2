#pragma once
// The Today cards: the section header every card starts with, needs
// attention, available now and the data-state banner above the cards. Each
// is built from finished values and holds no state; a host builds new ones
// when its model changes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QWidget>

#include "app/screens/today/TodayWidgetKit.h"
#include "shared/kit/DataAvailability.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/today/TodayAttentionPolicy.h"
#include "shared/today/TodayCapacityRows.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"

namespace corvane {

// Symbol, title and, from two on, a count badge.
class TodaySectionHeader : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    TodaySectionHeader(const QString& title, const std::string& symbolName, std::optional<std::int64_t> count,
                       QWidget* parent = nullptr);
    // Null without a badge.
    today_kit::CapsuleBadge* badge() const { return badge_; }
    QLabel* title() const { return title_; }
    // It holds its title and badge: a badge that comes or goes makes a new header.
    bool takeFigures(QWidget&) override { return true; }
    Children childPolicy() const override { return Children::sameShape; }

private:
    QLabel* title_ = nullptr;
    today_kit::CapsuleBadge* badge_ = nullptr;
};

class TodayAttentionCard : public CardChrome {
    Q_OBJECT
public:
    TodayAttentionCard(const std::vector<TodayAttentionItem>& items, Date now, const TodayLabelFunction& displayName,
                       const TodayLabelFunction& windowLabel, const ProviderAction& onSelect,
                       QWidget* parent = nullptr);
};

using TodayCapacityLabelFunction = std::function<std::string(const TodayCapacityRow&)>;

class TodayCapacityCard : public CardChrome {
    Q_OBJECT
public:
    TodayCapacityCard(const std::vector<TodayCapacityRow>& rows, Date now, const TodayCapacityLabelFunction& windowLabel,
                      const ProviderAction& onSelect, QWidget* parent = nullptr);
};

class TodayDataStateBannerView : public QFrame, public in_place::Figures {
    Q_OBJECT
public:
    TodayDataStateBannerView(const CorvaneDataStateBanner& banner, const TodayLabelFunction& displayName,
                             QWidget* parent = nullptr);
    bool takeFigures(QWidget& draft) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitTint background_;
};

}  // namespace corvane
