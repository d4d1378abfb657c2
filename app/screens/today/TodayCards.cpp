/*
 * Builds the Today screen's section header, attention card, capacity card and data-state banner,
 * each in one pass of its constructor. Texts, tints and identifiers come from the today_*
 * presentation functions; the code here arranges them in labels and rows and sets what a screen
 * reader hears. The cards store none of their items, and a click on a row leaves through the
 * caller's onSelect with that row's provider key. The banner alone paints its own background, and
 * it can take that colour over from a draft.
 */
#include "app/screens/today/TodayCards.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "shared/kitwidgets/KitPalette.h"
#include "shared/today/TodayCardsPresentation.h"

namespace corvane {

using today_kit::CapsuleBadge;
using today_kit::KitLabel;
using today_kit::SymbolView;
using today_kit::TextStyle;
using today_kit::TodayRow;

namespace {
constexpr KitTint kPrimary{KitColor::primary, 1};
constexpr KitTint kSecondary{KitColor::secondary, 1};
QString utf8(const std::string& text) { return QString::fromStdString(text); }

// A section title asks for the width of its one line: it wraps only where
// the row is narrower. A wrapped label otherwise asks for a guessed width,
// and "Wydatki w tym miesiącu" broke in two beside empty space.
class SectionTitle final : public KitLabel {
public:
    using KitLabel::KitLabel;
    // The width is the text's advance plus the margins of both sides and one spare pixel: a 120
    // pixel title with margin 2 and no contents margins asks for 120 + 4 + 1 = 125. The height is
    // then worked out for that same width, so the two halves of the hint agree.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        const int width = fontMetrics().horizontalAdvance(text()) + 2 * margin() + m.left() + m.right() + 1;
        return {width, heightForWidth(width)};
    }
};

}  // namespace

TodaySectionHeader::TodaySectionHeader(const QString& title, const std::string& symbolName,
                                       std::optional<std::int64_t> count, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new SymbolView(symbolName, TextStyle::caption, kSecondary, this), 0, Qt::AlignVCenter);
    title_ = new SectionTitle(title, TextStyle::subheadline, QFont::Bold, kPrimary, true, this);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    // A badge is made only if badgeText gives a text for this count, so a header may have none.
    if (const auto text = today_section_header::badgeText(count)) {
        badge_ = new CapsuleBadge({*text, kSecondary, {KitColor::primary, 0.07}}, TextStyle::caption2, QFont::Bold, 6, 2,
                                  this);
        row->addWidget(badge_, 0, Qt::AlignVCenter);
    }
    // Absorbs the spare width, which leaves the title at the width it asks for and the badge right
    // beside it.
    row->addStretch(1);
    // badge_ is read only for a count of 2 or more, so badgeText must return a text for every such
    // count. With the title "Limits" and a badge reading "3" the name is "Limits, 3"; with a count
    // of 1 or none it is just "Limits".
    setAccessibleName(count && *count >= 2 ? title + QStringLiteral(", ") + badge_->text() : title);
}

// Rows keep the order of items, and the header's count is the size of that list. An empty list
// leaves a card with only its header.
TodayAttentionCard::TodayAttentionCard(const std::vector<TodayAttentionItem>& items, Date now,
                                       const TodayLabelFunction& displayName, const TodayLabelFunction& windowLabel,
                                       const ProviderAction& onSelect, QWidget* parent)
    : CardChrome(parent) {
    (void)now;  // no text of this card depends on the model's time
    setObjectName(today_attention_card::accessibilityIdentifier);
    contentLayout()->setSpacing(9);
    contentLayout()->addWidget(new TodaySectionHeader(today_attention_card::title(),
                                                      today_attention_card::symbolName,
                                                      std::int64_t(items.size()), this));
    // Read once before the loop, so that all rows count from the same instant.
    const Date clockNow = dateNow();  // the reset line counts from the clock, as the attention list does
    for (const auto& item : items) {
        auto* row = new TodayRow(3, this);
        const KitTint tint = today_attention_card::tint(item);
        auto* kind = new KitLabel(today_attention_card::heading(item), TextStyle::caption, QFont::Bold, tint, true, row);
        // Stays null for an item without a usage figure, and titleLine is then given the null.
        // Usage is in basis points, hundredths of a percent: 8750 stands for 87.5 %.
        KitLabel* percent = nullptr;
        if (item.usedBasisPoints)
            percent = new KitLabel(today_attention_card::percentText(*item.usedBasisPoints), TextStyle::caption,
                                   QFont::DemiBold, tint, false, row);
        row->lines()->addLayout(today_kit::titleLine(kind, percent, 8));
        const QString detail = today_attention_card::rowDetail(item, displayName, windowLabel);
        row->lines()->addWidget(new KitLabel(detail, TextStyle::caption2, QFont::Normal, kSecondary, true, row));
        // The failure and the reset line are independent of each other: a row can carry both, one
        // or neither.
        if (const auto failure = today_attention_card::failureText(item))
            row->lines()->addWidget(new KitLabel(*failure, TextStyle::caption2, QFont::Normal, kSecondary, true, row));
        if (const auto due = today_attention_card::dueText(item, clockNow))
            row->lines()->addWidget(new KitLabel(*due, TextStyle::caption2, QFont::Normal, kSecondary, true, row));
        // Whether a handler exists is part of the question. Only a selectable row gets an action,
        // an accessible name and an object name; the others are plain text.
        if (today_attention_card::isSelectable(item, bool(onSelect))) {
            // The handler and the key are captured by copy. Both are references into the caller's
            // data here, and the click comes after the constructor has returned.
            row->setAction([onSelect, key = item.providerKey] { onSelect(key); });
            row->setAccessibleName(detail);
            row->setObjectName(utf8(today_attention_card::rowIdentifier(item)));
        }
        contentLayout()->addWidget(row);
    }
}

// Unlike the attention card, this one uses the caller's now for its reset times and does not read
// the clock.
TodayCapacityCard::TodayCapacityCard(const std::vector<TodayCapacityRow>& rows, Date now,
                                     const TodayCapacityLabelFunction& windowLabel, const ProviderAction& onSelect,
                                     QWidget* parent)
    : CardChrome(parent) {
    setObjectName(today_capacity_card::accessibilityIdentifier);
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(
        new TodaySectionHeader(today_capacity_card::title(), today_capacity_card::symbolName, std::nullopt, this));
    for (const auto& capacity : rows) {
        auto* row = new TodayRow(6, this);
        const QString label = utf8(windowLabel(capacity));
        // One tint serves both the remaining text and the bar, so the two cannot differ in colour.
        const KitTint tint = today_capacity_card::tint(capacity);
        auto* title = new KitLabel(label, TextStyle::caption, QFont::DemiBold, kPrimary, true, row);
        auto* remaining = new KitLabel(today_capacity_card::remainingText(capacity), TextStyle::caption, QFont::Bold,
                                       tint, false, row);
        row->lines()->addLayout(today_kit::titleLine(title, remaining, 8));
        // Without a fraction the bar is left out, and the row has just its title line and reset
        // line.
        if (const auto fraction = today_capacity_card::barFraction(capacity))
            row->lines()->addWidget(new today_kit::CapacityBar(*fraction, tint, row));
        row->lines()->addWidget(new KitLabel(today_capacity_card::resetText(capacity, now), TextStyle::caption2,
                                             QFont::Normal, kSecondary, true, row));
        // One element, whether or not it can be clicked.
        row->setAccessibleName(label);
        // Takes the same now as the reset text above, so the spoken value and the visible one
        // refer to the same moment.
        row->setAccessibleDescription(today_capacity_card::accessibilityValue(capacity, now));
        // Only the action and the object name depend on the handler, so rows of a card without one
        // cannot be found by rowIdentifier.
        if (onSelect) {
            row->setAction([onSelect, key = capacity.providerKey] { onSelect(key); });
            row->setObjectName(utf8(today_capacity_card::rowIdentifier(capacity)));
        }
        contentLayout()->addWidget(row);
    }
}

TodayDataStateBannerView::TodayDataStateBannerView(const CorvaneDataStateBanner& banner,
                                                   const TodayLabelFunction& displayName, QWidget* parent)
    : QFrame(parent), background_(today_data_state_banner::background(banner.kind)) {
    setObjectName(today_data_state_banner::accessibilityIdentifier);
    setFrameShape(QFrame::NoFrame);
    // Takes the width on offer but grows no taller than its content needs.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new SymbolView(banner.symbolName(), TextStyle::body, today_data_state_banner::iconTint(banner.kind),
                                  this),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString title = banner.title(), message = banner.message();
    texts->addWidget(new KitLabel(title, TextStyle::subheadline, QFont::DemiBold, kPrimary, true, this));
    texts->addWidget(new KitLabel(message, TextStyle::caption, QFont::Normal, kSecondary, true, this));
    // The banner is announced as one sentence run: title "Offline" and message "Showing saved
    // data" give "Offline. Showing saved data", and the affected providers, if there are any,
    // follow after a space.
    QString spoken = title + QStringLiteral(". ") + message;
    if (const auto affected = today_data_state_banner::affectedText(banner, displayName)) {
        texts->addWidget(new KitLabel(*affected, TextStyle::caption2, QFont::DemiBold, kSecondary, true, this));
        spoken += QStringLiteral(" ") + *affected;
    }
    row->addLayout(texts, 1);
    setAccessibleName(spoken);
}

// Takes over only the background here, as that is the one thing the banner paints itself; a
// repaint is requested only if in_place::take reports true. The cast is unchecked, so draft must
// be a banner too.
bool TodayDataStateBannerView::takeFigures(QWidget& draft) {
    if (in_place::take(background_, static_cast<TodayDataStateBannerView&>(draft).background_)) update();
    return true;
}

// Replaces QFrame's painting altogether, so nothing but the rounded background is drawn beneath
// the child labels.
void TodayDataStateBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    // The tint is turned into a colour at each paint, not stored as one, so the background follows
    // the widget's current palette.
    painter.fillPath(path, kit::color(background_, palette()));
}

}  // namespace corvane

#include "moc_TodayCards.cpp"
