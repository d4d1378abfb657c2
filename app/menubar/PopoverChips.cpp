#include "app/menubar/PopoverParts.h"

// The provider filter strip: one chip per visible provider after "All", each
// with its usage bar; one of them is chosen. The chips run on as lines of
// text do, onto a second line where the column has no room for them all, so
// every chip is whole and in reach without scrolling.

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"

namespace corvane::popover_parts {

namespace {

// Its items left to right in their order, each at its preferred width (at
// most the line's), a new line where the next does not fit; its height
// follows its width.
class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget* parent, int spacing) : QLayout(parent) { setSpacing(spacing); }
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[std::size_t(index)];
        items_.erase(items_.begin() + index);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    // All on one line, as where the room allows.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        int width = 0, height = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            width += (width ? spacing() : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        return {width + m.left() + m.right(), height + m.top() + m.bottom()};
    }
    // The widest item alone on a line.
    QSize minimumSize() const override {
        const QMargins m = contentsMargins();
        QSize least;
        for (QLayoutItem* item : items_)
            if (!item->isEmpty()) least = least.expandedTo(item->minimumSize());
        return least + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // The height the items take in `rect`'s width; laid there when `lay`.
    int place(const QRect& rect, bool lay) const {
        const QRect room = rect.marginsRemoved(contentsMargins());
        int x = room.x(), y = room.y(), lineHeight = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            const QSize hint = item->sizeHint();
            const int width = std::min(hint.width(), std::max(room.width(), item->minimumSize().width()));
            if (x > room.x() && x + width > room.x() + room.width()) {
                x = room.x();
                y += lineHeight + spacing();
                lineHeight = 0;
            }
            if (lay) item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
            x += width + spacing();
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight - rect.y() + contentsMargins().bottom();
    }

    std::vector<QLayoutItem*> items_;
};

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
    row->setObjectName(QStringLiteral("providerFilterStrip"));
    row->setAccessibleName(trText("Provider filter"));
    auto* layout = new FlowLayout(row, 7);
    layout->setContentsMargins(ringRoom, ringRoom, ringRoom, ringRoom);
    for (const auto& chip : chips) {
        auto selection = chip.slug ? MenuBarProviderSelection::provider(*chip.slug) : MenuBarProviderSelection::all();
        auto* face = new FilterChip(chip, pal);
        in_place::setKey(face, chip.slug ? q(*chip.slug) : QString());
        in_place::on(face, &QAbstractButton::clicked, [choose, selection] { choose(selection); });
        layout->addWidget(face);
    }
    return row;
}

}  // namespace corvane::popover_parts
