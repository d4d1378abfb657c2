/*
 * Shows one wallet as a widget tree and builds that tree afresh on each change of input. The
 * constructor and the three setters store what they are given and call rebuild(), which derives a
 * single presentation value from the stored fields and lays out the rows from it. A finished tree
 * becomes the card's content directly the first time and goes through in_place::show after that.
 * takeFigures() is the other way in: it copies the fields of a second card instead of building
 * from its own.
 */
#include "app/screens/today/QuotaWalletCard.h"

#include <QBoxLayout>

#include "app/screens/today/TodayCards.h"
#include "app/screens/today/TodayWidgetKit.h"
#include "shared/kitwidgets/MoneyLabel.h"

namespace corvane {

using today_kit::CapsuleBadge;
using today_kit::KitLabel;
using today_kit::SymbolView;
using today_kit::TextStyle;

namespace {
constexpr KitTint kWalletPrimary{KitColor::primary, 1};
constexpr KitTint kWalletSecondary{KitColor::secondary, 1};
// An upper limit, not a fixed width: the balances may take less, and what they leave goes to the
// banked resets, which hold the row's stretch.
constexpr int kBalanceColumnWidth = 180;

// The layout comes back without a parent, so the caller must hand it to another layout with
// addLayout, which takes ownership.
QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}
}  // namespace

QuotaWalletCard::QuotaWalletCard(CorvaneWalletState wallet, std::vector<QuotaWalletTimelineEvent> events,
                                 QuotaWalletAdvice advice, Date now, TodayLabelFunction displayName,
                                 TodayLabelFunction windowLabel, bool isRedacted, QWidget* parent)
    : CardChrome(parent),
      wallet_(std::move(wallet)),
      events_(std::move(events)),
      advice_(advice),
      now_(now),
      displayName_(std::move(displayName)),
      windowLabel_(std::move(windowLabel)),
      isRedacted_(isRedacted) {
    setObjectName(QString::fromStdString(QuotaWalletCardPresentation::accessibilityIdentifier));
    // Must come last, as it reads the fields set above. body_ is still null here, so this first
    // run takes the setContent branch.
    rebuild();
}

void QuotaWalletCard::setDisplayName(TodayLabelFunction displayName) {
    // The function itself is kept, not the names it yields, because later rebuilds pass it to
    // make() again.
    displayName_ = std::move(displayName);
    rebuild();
}

void QuotaWalletCard::setWindowLabel(TodayLabelFunction windowLabel) {
    windowLabel_ = std::move(windowLabel);
    rebuild();
}

// Redaction is fixed when the labels are constructed, so changing the flag takes a rebuild.
// Setting the value it already has rebuilds as well.
void QuotaWalletCard::setRedacted(bool isRedacted) {
    isRedacted_ = isRedacted;
    rebuild();
}

// Searches the live widget tree, so the result is empty when the wallet shows no balances. The
// credits count is a KitLabel and is not among the results. The widget tree keeps ownership of the
// labels.
std::vector<CorvaneMoneyLabel*> QuotaWalletCard::balanceLabels() const {
    std::vector<CorvaneMoneyLabel*> out;
    if (!body_) return out;
    for (auto* label : body_->findChildren<CorvaneMoneyLabel*>()) out.push_back(label);
    // y() is relative to the parent widget. The values compare because rebuild() puts all money
    // labels in the one wallet-balances widget, and they reflect the order once its layout has
    // placed them.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return out;
}

// The cast is unchecked, so draft must be a QuotaWalletCard. The inputs are copied along with the
// result: a later setRedacted() here then rebuilds from the draft's wallet and events, not from
// the old ones.
bool QuotaWalletCard::takeFigures(QWidget& draft) {
    CardChrome::takeFigures(draft);
    auto& d = static_cast<QuotaWalletCard&>(draft);
    // The content follows the draft's like any card's.
    wallet_ = d.wallet_;
    events_ = d.events_;
    advice_ = d.advice_;
    now_ = d.now_;
    displayName_ = d.displayName_;
    windowLabel_ = d.windowLabel_;
    isRedacted_ = d.isRedacted_;
    // Copied rather than made again, since the draft's own rebuild() already derived it from these
    // inputs.
    presentation_ = d.presentation_;
    return true;
}

void QuotaWalletCard::rebuild() {
    presentation_ = QuotaWalletCardPresentation::make(wallet_, events_, advice_, now_, displayName_, windowLabel_,
                                                      isRedacted_);
    const auto& p = presentation_;
    // Built without a parent and attached only at the end, so the card keeps its old content until
    // the new tree is complete.
    QWidget* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);

    stack->addWidget(new TodaySectionHeader(p.title, QuotaWalletCardPresentation::symbolName, std::nullopt, body));

    // Banked resets on the left, balances on the right.
    auto* balanceRow = new QHBoxLayout;
    balanceRow->setSpacing(12);
    auto* counts = column(3);
    // Either three lines with caption, value and detail, or one quiet line. A wallet that does not
    // report banked resets thus shows no figure at all, not a zero.
    if (p.reportsBankedResets) {
        counts->addWidget(new KitLabel(p.balanceCaption, TextStyle::caption, QFont::DemiBold, kWalletSecondary, true, body));
        counts->addWidget(new KitLabel(p.valueText, TextStyle::title3, QFont::Bold, kWalletPrimary, false, body));
        counts->addWidget(new KitLabel(p.detailText, TextStyle::caption2, QFont::Normal, kWalletSecondary, true, body));
    } else {
        auto* quiet = new KitLabel(p.quietLine, TextStyle::caption2, QFont::Normal, kWalletSecondary, true, body);
        quiet->setObjectName(QStringLiteral("wallet-banked-not-reported"));
        counts->addWidget(quiet, 0, Qt::AlignTop);
    }
    balanceRow->addLayout(counts, 1);
    // Comes on top of the row's own spacing of 12, so counts and balances stand 20 pixels apart.
    balanceRow->addSpacing(8);
    if (p.showsBalances()) {
        auto* balances = new QWidget(body);
        balances->setObjectName(QStringLiteral("wallet-balances"));
        balances->setMaximumWidth(kBalanceColumnWidth);
        // Maximum caps the height at the size hint, so a taller counts column does not stretch the
        // balances.
        balances->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* list = new QVBoxLayout(balances);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        for (const auto& entry : p.balances) list->addWidget(new CorvaneMoneyLabel(entry, p.isRedacted, balances));
        if (p.creditsText) {
            // A count of credits under its caption, drawn apart from the money labels.
            list->addWidget(new KitLabel(p.creditsCaption, TextStyle::caption, QFont::DemiBold, kWalletSecondary, true,
                                         balances));
            // A KitLabel gets plain text and no redaction flag, unlike the money labels above, so
            // the figure has to be replaced here before it is handed over.
            auto* credits = new KitLabel(p.isRedacted ? CorvaneMoneyLabelModel::redactedText : *p.creditsText,
                                         TextStyle::title3, QFont::Bold, kWalletPrimary, false, balances);
            credits->setObjectName(QStringLiteral("wallet-credits"));
            list->addWidget(credits);
        }
        balanceRow->addWidget(balances, 0, Qt::AlignTop);
    }
    stack->addLayout(balanceRow);

    // The suggestion, read as one element.
    auto* advice = new QWidget(body);
    advice->setObjectName(QString::fromStdString(QuotaWalletCardPresentation::adviceAccessibilityIdentifier));
    advice->setAccessibleName(p.adviceAccessibilityLabel);
    advice->setAccessibleDescription(p.adviceAccessibilityValue);
    auto* adviceRow = new QHBoxLayout(advice);
    adviceRow->setContentsMargins(0, 0, 0, 0);
    adviceRow->setSpacing(10);
    adviceRow->addWidget(new CapsuleBadge(p.adviceBadge, TextStyle::caption, QFont::Bold, 9, 4, advice), 0, Qt::AlignTop);
    adviceRow->addWidget(new KitLabel(p.adviceExplanation, TextStyle::caption2, QFont::Normal, kWalletSecondary, true, advice),
                         1, Qt::AlignTop);
    stack->addWidget(advice);
    // Unlike the balances and the timeline, which are left out when not wanted, the suggestion is
    // always built and then hidden. Its widget can be found by name either way. It already has a
    // parent, so showing it opens no window of its own.
    advice->setVisible(p.showsAdvice());

    if (p.showsTimeline()) {
        auto* timeline = new QWidget(body);
        timeline->setObjectName(QStringLiteral("wallet-timeline"));
        auto* list = new QVBoxLayout(timeline);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(7);
        list->addWidget(new KitLabel(p.timelineHeading, TextStyle::caption, QFont::DemiBold, kWalletSecondary, true, timeline));
        for (const auto& event : p.events) {
            auto* row = new QWidget(timeline);
            row->setAccessibleName(event.accessibilityLabel);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addWidget(new SymbolView(event.symbolName, TextStyle::caption2, event.kindColor, row), 0, Qt::AlignTop);
            // texts and heading belong to no widget until line takes them in below, which is why
            // the labels name row as their parent explicitly.
            auto* texts = column(2);
            auto* heading = new QHBoxLayout;
            heading->setSpacing(6);
            heading->addWidget(new KitLabel(event.title, TextStyle::caption2, QFont::DemiBold, kWalletPrimary, true, row), 0,
                               Qt::AlignVCenter);
            if (event.originBadge)
                heading->addWidget(new CapsuleBadge(*event.originBadge, TextStyle::caption2, QFont::Bold, 6, 2, row), 0,
                                   Qt::AlignVCenter);
            // Takes the spare width, so the badge stays next to the title instead of drifting to
            // the right edge.
            heading->addStretch(1);
            texts->addLayout(heading);
            texts->addWidget(new KitLabel(event.detail, TextStyle::caption2, QFont::Normal, kWalletSecondary, true, row));
            line->addLayout(texts, 1);
            list->addWidget(row);
        }
        stack->addWidget(timeline);
    }
    // body_ takes whatever in_place::show returns, so code that runs later must go through body_
    // and not assume it is the tree just built.
    if (body_) {
        body_ = in_place::show(body_, body);
    } else {
        body_ = body;
        setContent(body_);
    }
}

}  // namespace corvane

#include "moc_QuotaWalletCard.cpp"
