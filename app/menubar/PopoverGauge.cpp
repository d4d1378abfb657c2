/*
 * Paints a ring gauge and builds the block around it. gaugeView returns a card with a message when
 * there is no hero window; otherwise it stacks the hero card (ring, names, optional pace chip)
 * above one row for each following window. A ring paints itself from stored figures, and
 * takeFigures moves another ring's figures into it, so a shown ring can change without being
 * replaced. Label colours are fixed while building, but the ring reads its track and text colours
 * from its own palette at every paint.
 */
#include "app/menubar/PopoverParts.h"

// The risk rows: the gauge style's ring of the window most at risk, its
// names and pace, then the windows that follow it.

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "app/menubar/MenuBarContentView.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

// `percent` is a fraction: 1.0 is a full ring, and 1.2 is cut to 1.0 so that the arc stays within
// one turn.
GaugeRing::GaugeRing(double percent, QColor tint, QString text, QWidget* parent, qreal stroke, int textPixels)
    : QWidget(parent), percent_(std::clamp(percent, 0.0, 1.0)), tint_(tint), text_(std::move(text)), stroke_(stroke),
      textPixels_(textPixels) {
    setObjectName(QStringLiteral("gaugeRing"));
    setFixedSize(86, 86);
}

// `draft` has to be a GaugeRing, as the cast does not check. The single | runs every take; ||
// would stop at the first changed figure and leave the rest old.
bool GaugeRing::takeFigures(QWidget& draft) {
    auto& d = static_cast<GaugeRing&>(draft);
    if (in_place::take(percent_, d.percent_) | in_place::take(tint_, d.tint_) | in_place::take(text_, d.text_) |
        in_place::take(stroke_, d.stroke_) | in_place::take(textPixels_, d.textPixels_))
        update();
    return true;
}

void GaugeRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = stroke_;
    // A pen is centred on its path, so the path moves in by half the stroke: with a stroke of 8
    // the circle is 78 wide and its outer edge just touches the edge of the 86 pixel widget.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.setPen(QPen(popover_parts::withAlpha(kit::color(KitColor::secondary, palette()), 0.16), stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    if (percent_ > 0) {
        // The arc starts at 90 degrees, the top, and its negative span runs clockwise: 0.25 gives
        // -1440, a quarter turn that ends at 3 o'clock. The round caps reach half a stroke past
        // both ends.
        p.setPen(QPen(tint_, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from 3 o'clock in 1/16 degrees.
        p.drawArc(ring, 90 * 16, -int(std::lround(percent_ * 360 * 16)));
    }
    QFont font = p.font();
    font.setPixelSize(textPixels_);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    // Text takes the pen's colour, so the ring's pen has to be replaced first.
    p.setPen(kit::color(KitColor::primary, palette()));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

namespace popover_parts {

QWidget* gaugeView(const PopoverGauge& gauge, const QPalette& pal) {
    const QColor secondary = kit::color(KitColor::secondary, pal);
    const QColor control = pal.color(QPalette::Button);
    // This test has to come before `hero` is read below. Without a hero the rows are not shown
    // either, even if there are some.
    if (!gauge.hero) {
        auto* card = new CardChrome(nullptr, control, withAlpha(kit::color(KitColor::primary, pal), 0.08));
        card->setObjectName(QStringLiteral("popoverGaugeEmpty"));
        auto* text = textLabel(trText("No subscription windows for this provider filter."), 8.5, QFont::Normal, secondary);
        text->setWordWrap(true);
        card->contentLayout()->addWidget(text);
        return card;
    }
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("popoverGauge"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);
    const QColor tint = kit::color(gauge.heroTint, pal);
    auto* card = new CardChrome(nullptr, control, withAlpha(tint, 0.22));
    card->setObjectName(QStringLiteral("popoverGaugeHero"));
    auto* hero = new QWidget;
    auto* heroRow = new QHBoxLayout(hero);
    heroRow->setContentsMargins(0, 0, 0, 0);
    heroRow->setSpacing(16);
    auto* ring = new GaugeRing(gauge.hero->percent, tint, q(gauge.heroPercentText));
    // The ring paints its percent instead of holding it in a label, so a screen reader gets it
    // from these texts.
    ring->setAccessibleName(q(gauge.heroAccessibleName));
    ring->setAccessibleDescription(q(gauge.heroPercentText));
    heroRow->addWidget(ring);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(textLabel(trText("Most at risk"), 7.5, QFont::DemiBold, secondary));
    texts->addWidget(textLabel(q(gauge.hero->providerName), 10.5, QFont::DemiBold, kit::color(KitColor::primary, pal), Lines::one));
    texts->addWidget(textLabel(q(gauge.heroShortLabel), 8.5, QFont::Normal, secondary));
    if (gauge.paceText) {
        const QColor pace = kit::color(gauge.paceTint, pal);
        auto* chip = digits(textLabel(q(*gauge.paceText), 7.5, QFont::DemiBold, pace));
        chip->setObjectName(QStringLiteral("popoverGaugePace"));
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 3px 7px;").arg(kit::styleSheetColor(withAlpha(pace, 0.14))));
        chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        texts->addWidget(chip, 0, Qt::AlignLeft);
    }
    texts->addStretch(1);
    heroRow->addLayout(texts, 1);
    card->setContent(hero);
    stack->addWidget(card);
    for (const auto& row : gauge.rows) {
        auto* name = textLabel(q(row.providerName), 8.5, QFont::Medium, kit::color(KitColor::primary, pal), Lines::one);
        auto* rowWidget = hbox(6, {name, textLabel(q(row.shortLabel), 7.5, QFont::Normal, secondary), nullptr,
                                   digits(textLabel(q(row.percentText), 8.5, QFont::DemiBold, kit::color(row.tint, pal))),
                                   digits(textLabel(q(row.resetText), 7, QFont::Normal, secondary))});
        rowWidget->setObjectName(QStringLiteral("popoverRiskRow"));
        rowWidget->setAccessibleName(q(row.accessibleName));
        // Trimmed for a row with no reset text: "42%" and an empty text give "42%" without a space
        // after it.
        rowWidget->setAccessibleDescription(q(row.percentText + " " + row.resetText).trimmed());
        stack->addWidget(rowWidget);
    }
    return block;
}

}  // namespace popover_parts

}  // namespace corvane
