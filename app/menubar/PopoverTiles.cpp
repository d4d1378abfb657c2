/*
 * Turns finished tile values into widgets: quotaRail sets small panels side by side in a strip
 * that scrolls sideways, bento stacks cards. Colours come from pal while building and stay fixed
 * in the result. The rail has two event filters, the wheel one that horizontalScroller puts on the
 * viewport and SidewaysKeys on the scroll area itself. Both move the same horizontal bar, so the
 * single step set for the arrow keys also sets how far the wheel goes.
 */
#include "app/menubar/PopoverParts.h"

// The tiles: the quota rail's, one per provider with its fullest window,
// banked resets and credits, and the bento style's provider tiles.

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "shared/kitwidgets/CardChrome.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"

namespace corvane::popover_parts {

namespace {

// A strip with no control in it is a Tab stop of its own: the arrow keys
// move it a tile at a time, Page Up and Down a view, Home and End to its
// ends. A ring over it (taking no clicks, moving nothing) shows the focus.
class SidewaysKeys : public QObject {
public:
    // The scroll area is the parent of both the filter and the ring, so they go with it. The ring
    // sits on the area and not on its content, so it stays put while the tiles move.
    SidewaysKeys(QScrollArea* scroll, int step) : QObject(scroll), scroll_(scroll), ring_(new Ring(scroll)) {
        // The wheel filter scales by this step too: at 84 px, one notch of 120 moves 120 * 84 / 40
        // = 252 px, three of the narrowest tiles with their gaps.
        scroll->horizontalScrollBar()->setSingleStep(step);
        ring_->hide();
    }

protected:
    // Focus and resize events are only watched and pass on to the area; a key is consumed when
    // scrolled knows it, so the rest, Tab among them, keep their usual effect.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            ring_->raise();
            ring_->show();
            break;
        case QEvent::FocusOut: ring_->hide(); break;
        // No layout manages the ring, so it has to follow the area's size by hand.
        case QEvent::Resize: ring_->setGeometry(scroll_->rect()); break;
        case QEvent::KeyPress: return scrolled(static_cast<QKeyEvent*>(event)->key());
        default: break;
        }
        return false;
    }

private:
    class Ring : public QWidget {
    public:
        explicit Ring(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            // The 2 px pen is centred on its path, so the path runs 1 px inside the edge to keep
            // the whole stroke visible.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    };

    // Keys go through the bar's own actions, which clamp at its ends and work although the bar is
    // never shown. A known key counts as handled even when the strip can move no further.
    bool scrolled(int key) {
        QScrollBar* bar = scroll_->horizontalScrollBar();
        switch (key) {
        case Qt::Key_Left: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
        case Qt::Key_Right: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
        case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
        case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
        case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); return true;
        case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); return true;
        default: return false;
        }
    }

    QScrollArea* scroll_;
    QWidget* ring_;
};

// The narrowest tile of the quota rail, and the step its arrow keys move.
constexpr int railTileWidth = 76;

}  // namespace

QWidget* quotaRail(const std::vector<PopoverRailTile>& tiles, const QPalette& pal) {
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(8);
    for (const auto& tile : tiles) {
        auto* face = panel(QStringLiteral("quotaRailTile"), withAlpha(pal.color(QPalette::Base), 0.7),
                           withAlpha(kit::color(KitColor::primary, pal), 0.07), 10);
        // A longer text widens its tile, so one arrow step equals one tile only at this minimum
        // width.
        face->setMinimumWidth(railTileWidth);
        auto* stack = new QVBoxLayout(face);
        stack->setContentsMargins(8, 7, 8, 7);
        stack->setSpacing(5);
        auto* header = new QHBoxLayout;
        header->setSpacing(5);
        header->addWidget(symbolLabel(tile.symbol, kit::color(KitColor::accent, pal), 11));
        header->addWidget(textLabel(q(tile.shortName), 8, QFont::DemiBold, kit::color(KitColor::primary, pal)));
        header->addSpacing(2);
        header->addStretch(1);
        // Tests whether a count is set, not its value: a count of 0 still gets its badge.
        if (tile.bankedResets) {
            const QColor bankedInk = kit::color(tile.bankedTint, pal);
            header->addWidget(symbolLabel("arrow.counterclockwise", bankedInk, 8));
            auto* badge = textLabel(q(menubar_money::filledTranslation("MenuBarPopover", "%lld", "%lld",
                                                                       std::to_string(*tile.bankedResets))),
                                    6.5, QFont::Bold, bankedInk);
            badge->setObjectName(QStringLiteral("quotaRailBankedResets"));
            header->addWidget(badge);
        }
        stack->addLayout(header);
        auto* usage = new QHBoxLayout;
        usage->setSpacing(3);
        auto* percent = digits(textLabel(q(tile.percentText), 8.5, QFont::Bold, kit::color(tile.percentTint, pal)));
        percent->setObjectName(QStringLiteral("quotaRailPercent"));
        usage->addWidget(percent, 0, Qt::AlignBaseline);
        usage->addWidget(textLabel(q(tile.windowName), 6.5, QFont::Medium, secondary), 0, Qt::AlignBaseline);
        usage->addStretch(1);
        stack->addLayout(usage);
        if (tile.credit) {
            auto* credit = digits(textLabel(q(*tile.credit), 6.5, QFont::Medium, secondary));
            credit->setObjectName(QStringLiteral("quotaRailCredit"));
            stack->addWidget(credit);
        }
        layout->addWidget(face);
    }
    // Only after the last tile: horizontalScroller measures the row once and fixes the strip's
    // height from it. It also turns focus off, so the policy is set again afterwards.
    auto* rail = horizontalScroller(QStringLiteral("quotaRail"), row, trText("Usage and quota wallet"));
    // Its tiles are figures, not controls: the rail itself takes the keys.
    rail->setFocusPolicy(Qt::StrongFocus);
    rail->setAccessibleDescription(trText("Left and Right arrow keys scroll the tiles"));
    // 76 + 8 = 84 px, the narrowest tile and the gap after it. The filter goes on the rail, which
    // holds the focus, and not on the viewport.
    rail->installEventFilter(new SidewaysKeys(rail, railTileWidth + layout->spacing()));
    return rail;
}

// Stacks one card per tile in the order given; month to date and pace are left out when unset. The
// block is returned without a parent.
QWidget* bento(const std::vector<PopoverBentoTile>& tiles, const QPalette& pal) {
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("popoverBento"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);
    for (const auto& tile : tiles) {
        const QColor accent = tile.header.accent.custom ? *tile.header.accent.custom : kit::color(tile.header.accent.role, pal);
        auto* card = new CardChrome(nullptr, withAlpha(pal.color(QPalette::Base), 0.7), withAlpha(accent, 0.18));
        card->setObjectName(QStringLiteral("popoverBentoTile"));
        card->contentLayout()->setSpacing(7);
        card->contentLayout()->addWidget(rowHeader(tile.header, 18, 7, QFont::DemiBold, pal, 1));
        if (tile.monthToDate) {
            auto* amount = digits(textLabel(q(*tile.monthToDate), 8.5, QFont::DemiBold, kit::color(KitColor::primary, pal)));
            amount->setObjectName(QStringLiteral("popoverMonthToDate"));
            card->contentLayout()->addWidget(hbox(6, {textLabel(trText("Month to date"), 7.5, QFont::Normal, secondary), nullptr, amount}));
        }
        for (const auto& w : tile.windows) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("popoverBentoWindow"));
            auto* rowStack = new QVBoxLayout(row);
            rowStack->setContentsMargins(0, 0, 0, 0);
            rowStack->setSpacing(3);
            auto* line = new QHBoxLayout;
            line->setSpacing(5);
            line->addWidget(textLabel(q(w.shortLabel), 7.5, QFont::Normal, kit::color(KitColor::primary, pal)));
            line->addSpacing(4);
            line->addStretch(1);
            if (w.paceText) line->addWidget(textLabel(q(*w.paceText), 7, QFont::DemiBold, kit::color(w.paceTint, pal)));
            line->addWidget(digits(textLabel(q(w.percentText), 8.5, QFont::DemiBold, kit::color(w.percentTint, pal))));
            // line has no parent until now; adding it to rowStack is what hands its labels to row.
            rowStack->addLayout(line);
            rowStack->addWidget(new PaceProgressBar(w.percent, w.elapsed, kit::color(w.percentTint, pal), 4));
            // Lines::one lets this text shrink and end in an ellipsis, so a long one does not
            // widen the card as the labels above would.
            rowStack->addWidget(digits(textLabel(q(w.resetText), 7, QFont::Normal, secondary, Lines::one)));
            card->contentLayout()->addWidget(row);
        }
        stack->addWidget(card);
    }
    return block;
}

}  // namespace corvane::popover_parts
