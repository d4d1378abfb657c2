#include "app/menubar/PopoverParts.h"

// The burn-rate line: how fast the label's first window is being used and
// whether it lasts until its reset.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "shared/kitwidgets/KitPalette.h"
#include "shared/menubar/MenuBarMoney.h"

namespace corvane::popover_parts {

QWidget* burnRateLine(const PopoverBurnRateLine& line, const QPalette& pal) {
    const QColor tint = kit::color(line.tint, pal);
    auto* frame = panel(QStringLiteral("pinnedBurnRateLine"), withAlpha(pal.color(QPalette::Base), 0.7),
                        Qt::transparent, 8);
    frame->setAccessibleName(
        q(menubar_money::filledTranslation("MenuBarPopover", "Pinned window burn rate: %@", "%@", line.text)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(symbolLabel("flame", tint, 10), 0, Qt::AlignTop);
    row->addWidget(textLabel(q(line.title), 7.5, QFont::DemiBold, kit::color(KitColor::secondary, pal)), 0, Qt::AlignTop);
    auto* text = digits(textLabel(q(line.text), 7.5, QFont::Normal, tint));
    text->setWordWrap(true);
    text->setMaximumHeight(2 * text->fontMetrics().lineSpacing() + 2);
    row->addWidget(text, 1, Qt::AlignTop);
    return frame;
}

}  // namespace corvane::popover_parts
