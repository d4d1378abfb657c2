/*
 * Turns one finished presentation model into a column of card widgets. The TodayView constructor
 * derives label functions from the model's input, puts the banner on top when it is wanted, then
 * walks the visible sections in the order it is given and adds their cards. The two cards defined
 * here share one pattern: a section header, then a block per entry, with texts and identifiers
 * taken from a presentation namespace. Nothing is kept for later: after construction,
 * drawnChildren reads the result back from the layout.
 */
#include "app/screens/today/TodayView.h"

#include <QBoxLayout>

#include "app/screens/today/QuotaWalletCard.h"
#include "app/screens/today/TodayCards.h"
#include "shared/kitwidgets/MoneyLabel.h"
#include "shared/today/TodayScreenPresentation.h"

namespace corvane {

using today_kit::KitLabel;
using today_kit::TextStyle;
using today_kit::TodayRow;

namespace {
constexpr KitTint kTodayViewPrimary{KitColor::primary, 1};
constexpr KitTint kTodayViewSecondary{KitColor::secondary, 1};
}  // namespace

TodayRecentlyChangedCard::TodayRecentlyChangedCard(const std::vector<CorvaneChangeEntry>& entries,
                                                   const TodayLabelFunction& displayName,
                                                   const TodayLabelFunction& windowLabel,
                                                   const ProviderAction& onSelect, QWidget* parent)
    : CardChrome(parent) {
    namespace card = today_recently_changed_card;
    setObjectName(card::accessibilityIdentifier);
    contentLayout()->setSpacing(9);
    contentLayout()->addWidget(new TodaySectionHeader(card::title(), card::symbolName, std::nullopt, this));
    for (const auto& entry : entries) {
        auto* row = new TodayRow(3, this);
        const QString title = card::titleText(entry, displayName, windowLabel);
        auto* titleLabel = new KitLabel(title, TextStyle::caption, QFont::DemiBold, kTodayViewPrimary, true, row);
        // The delta does not wrap and so keeps its one-line width, while the title beside it wraps
        // into whatever room is left.
        auto* delta =
            new KitLabel(card::deltaText(entry), TextStyle::caption, QFont::DemiBold, card::deltaTint(entry), false, row);
        row->lines()->addLayout(today_kit::titleLine(titleLabel, delta, 8));
        row->lines()->addWidget(
            new KitLabel(card::detailText(entry), TextStyle::caption2, QFont::Normal, kTodayViewSecondary, true, row));
        // Without an action the row gets no name and no identifier either, so it stays a plain
        // group of its labels.
        if (onSelect) {
            // The key is copied into the closure because `entry` refers to the caller's vector,
            // which may be gone by the time of a click.
            row->setAction([onSelect, key = entry.providerKey] { onSelect(key); });
            row->setAccessibleName(title);
            row->setObjectName(QString::fromStdString(card::rowIdentifier(entry)));
        }
        contentLayout()->addWidget(row);
    }
}

TodaySpendCard::TodaySpendCard(const TodayPresentationModel& model, bool isRedacted,
                               const TodayLabelFunction& displayName, QWidget* parent)
    : CardChrome(parent) {
    namespace card = today_spend_card;
    setObjectName(card::accessibilityIdentifier);
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(new TodaySectionHeader(card::title(), card::symbolName, std::nullopt, this));
    for (const auto& group : card::groups(model)) {
        // A group is a nested layout so that its entries sit 6 apart while the groups themselves
        // keep the card's spacing of 10.
        auto* items = new QVBoxLayout;
        items->setSpacing(6);
        for (const auto& entry : group.entries) {
            auto* item = new QVBoxLayout;
            item->setSpacing(3);
            item->addWidget(new KitLabel(QString::fromStdString(displayName(entry.providerKey)), TextStyle::caption2,
                                         QFont::DemiBold, kTodayViewSecondary, true, this));
            item->addWidget(new CorvaneMoneyLabel(entry, isRedacted, this));
            items->addLayout(item);
        }
        contentLayout()->addLayout(items);
    }
}

TodayView::TodayView(const TodayPresentationModel& model, std::set<TodaySectionID> allowed,
                     bool showsDataStateBanner, bool isRedacted, ProviderAction onSelectProvider, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("today-view"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);
    // `labels` lives only as long as this constructor, so the capacity lambda below captures it by
    // value.
    const today_screen::Labels labels(model.input);
    const auto displayName = labels.displayNameFunction();
    const auto windowLabel = labels.windowLabelFunction();
    auto add = [&](QWidget* child) { stack->addWidget(child); };

    // The banner is dereferenced without a further check, so showsBanner may be true only for a
    // model that has one.
    if (today_screen::showsBanner(model, showsDataStateBanner))
        add(new TodayDataStateBannerView(*model.banner, displayName, this));
    for (auto section : today_screen::visibleSections(model, allowed)) {
        // There is no default case, so a compiler that warns about unhandled enum values points
        // here when a section is added.
        switch (section) {
            case TodaySectionID::needsAttention:
                add(new TodayAttentionCard(model.attention, model.now, displayName, windowLabel, onSelectProvider, this));
                break;
            case TodaySectionID::availableNow:
                add(new TodayCapacityCard(
                    model.capacity, model.now, [labels](const TodayCapacityRow& row) { return labels.capacityRowLabel(row); },
                    onSelectProvider, this));
                break;
            case TodaySectionID::recentlyChanged:
                add(new TodayRecentlyChangedCard(model.recentlyChanged, displayName, windowLabel, onSelectProvider, this));
                break;
            // The wallet and its events are moved into the card, so a list element must not be
            // read again once its card is built.
            case TodaySectionID::quotaWallet:
                // Each wallet is a card of its own, as far apart as the other cards.
                for (auto& card : today_screen::walletCards(model))
                    add(new QuotaWalletCard(std::move(card.wallet), std::move(card.events), card.advice, model.now,
                                            displayName, windowLabel, isRedacted, this));
                break;
            case TodaySectionID::spendThisMonth: add(new TodaySpendCard(model, isRedacted, displayName, this)); break;
            // This section draws nothing here; a view allowed only this one, without a banner, has
            // no children.
            case TodaySectionID::allProviders: break;
        }
    }
}

std::vector<QWidget*> TodayView::drawnChildren() const {
    std::vector<QWidget*> out;
    // Read from the layout and not from children(), which keeps the top-to-bottom order. An item
    // that holds no widget gives null and is skipped.
    for (int i = 0; i < layout()->count(); ++i)
        if (QWidget* w = layout()->itemAt(i)->widget()) out.push_back(w);
    return out;
}

}  // namespace corvane

#include "moc_TodayView.cpp"
