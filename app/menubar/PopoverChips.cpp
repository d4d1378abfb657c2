#include "app/menubar/PopoverParts.h"

// The provider filter strip: one chip per visible provider after "All", each
// with its usage bar; one of them is chosen.

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"

namespace corvane::popover_parts {

namespace {

// A chip of the filter strip: a checkable button among its siblings (one is
// chosen), face with symbol, title and usage bar. Tab reaches the chosen
// chip, the arrow keys move along the strip, Space or Return chooses.
class FilterChip : public QAbstractButton, public in_place::Figures {
public:
    static constexpr int maximumChipTitleWidth = 150;
    bool takeFigures(QWidget& draft) override {
        auto& d = static_cast<FilterChip&>(draft);
        if (in_place::take(fill_, d.fill_) | in_place::take(stroke_, d.stroke_)) update();
        return true;
    }
    FilterChip(const PopoverFilterChip& chip, const QPalette& pal) {
        setObjectName(QStringLiteral("providerFilterChip"));
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setAutoExclusive(true);
        setChecked(chip.selected);
        // One stop for the strip: the chosen chip; the arrows reach the others.
        setFocusPolicy(chip.selected ? Qt::StrongFocus : Qt::ClickFocus);
        const QColor accent = kit::color(KitColor::accent, pal);
        fill_ = chip.selected ? withAlpha(accent, 0.14) : withAlpha(pal.color(QPalette::Base), 0.7);
        stroke_ = chip.selected ? withAlpha(accent, 0.4) : withAlpha(kit::color(KitColor::primary, pal), 0.06);
        setMinimumWidth(50);
        setAccessibleName(q(menubar_money::filledTranslation("MenuBarPopover", "Show %@ providers", "%@", chip.title)));
        setAccessibleDescription(q(chip.usageText));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 6, 8, 6);
        column->setSpacing(4);
        auto* face = new QHBoxLayout;
        face->setSpacing(4);
        const QColor ink = chip.selected ? accent : kit::color(KitColor::primary, pal);
        face->addWidget(symbolLabel(chip.symbol, ink, 11));
        // The provider's whole name on one line; a very long one ends in an
        // ellipsis and is whole in the tooltip.
        auto* title = textLabel(q(chip.title), 8, QFont::DemiBold, ink, Lines::one);
        title->setObjectName(QStringLiteral("providerFilterTitle"));
        title->setMaximumWidth(maximumChipTitleWidth);
        setToolTip(q(chip.title));
        face->addWidget(title);
        column->addLayout(face);
        auto* bar = new PaceProgressBar(chip.fraction, std::nullopt, kit::color(chip.tint, pal), 3);
        bar->setObjectName(QStringLiteral("providerFilterBar"));
        // As wide as the face, not the bar's own preferred width.
        bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(bar);
    }
    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(stroke_, 1));
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const QList<FilterChip*> chips = siblings();
        const int at = int(chips.indexOf(this));
        int to = at;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: to = at - 1; break;
        case Qt::Key_Right:
        case Qt::Key_Down: to = at + 1; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = int(chips.size()) - 1; break;
        default: QAbstractButton::keyPressEvent(event); return;
        }
        if (to < 0 || to >= chips.size() || to == at) return;
        // Moving the focus chooses nothing: the popup's content would change
        // under every key press otherwise. The chip reached is the strip's Tab
        // stop from now on (and shows the focus ring, which goes to Tab stops).
        for (FilterChip* chip : chips) chip->setFocusPolicy(chip == chips[to] ? Qt::StrongFocus : Qt::ClickFocus);
        chips[to]->setFocus(to < at ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* strip = qobject_cast<QScrollArea*>(w)) {
                strip->ensureWidgetVisible(this, 0, 0);
                break;
            }
    }

private:
    QList<FilterChip*> siblings() const {
        QList<FilterChip*> out;
        if (QWidget* row = parentWidget())
            for (QObject* child : row->children())
                if (auto* chip = dynamic_cast<FilterChip*>(child); chip && !chip->isHidden()) out << chip;
        return out;
    }

    QColor fill_;
    QColor stroke_;
};

}  // namespace

QWidget* filterStrip(const std::vector<PopoverFilterChip>& chips, const QPalette& pal, const ChooseProviders& choose) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(ringRoom, ringRoom, ringRoom, ringRoom);
    layout->setSpacing(7);
    for (const auto& chip : chips) {
        auto selection = chip.slug ? MenuBarProviderSelection::provider(*chip.slug) : MenuBarProviderSelection::all();
        auto* face = new FilterChip(chip, pal);
        in_place::setKey(face, chip.slug ? q(*chip.slug) : QString());
        in_place::on(face, &QAbstractButton::clicked, [choose, selection] { choose(selection); });
        layout->addWidget(face);
    }
    return horizontalScroller(QStringLiteral("providerFilterStrip"), row, trText("Provider filter"));
}

}  // namespace corvane::popover_parts
