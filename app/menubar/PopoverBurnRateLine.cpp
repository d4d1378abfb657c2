/*
 * Builds two kinds of notice as widgets from texts the caller has already worded: the sign-in
 * lines, each with a button, and a single burn-rate panel. Colours are read from the palette once,
 * while building, so a changed palette needs a rebuild to show. Control goes back out by one path,
 * the sign-in callback, which gets the slug of the line whose button was clicked.
 */
#include "app/menubar/PopoverParts.h"

// The lines above the usage: one for each provider whose sign-in expired
// (its name, what happened and a button to sign in again, so old figures do
// not pass for current ones), and the burn-rate line: how fast the label's
// first window is being used and whether it lasts until its reset.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/menubar/MenuBarMoney.h"

namespace corvane::popover_parts {

// An empty list still gives a widget, a column with no lines in it, not a null pointer.
QWidget* signInLines(const std::vector<PopoverSignInLine>& lines, const QPalette& pal, const SignInAgain& signIn) {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("popoverSignInLines"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    const QColor warning = kit::color(KitColor::warning, pal);
    for (const auto& line : lines) {
        auto* frame = panel(QStringLiteral("popoverSignInLine"), withAlpha(warning, 0.12), withAlpha(warning, 0.4), 8);
        in_place::setKey(frame, q(line.slug));
        frame->setAccessibleName(q(line.title) + QStringLiteral(": ") + q(line.text));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(6);
        row->addWidget(symbolLabel("person.badge.key", warning, 11), 0, Qt::AlignVCenter);
        row->addWidget(textLabel(q(line.title), 8, QFont::DemiBold, kit::color(KitColor::primary, pal), Lines::one), 0,
                       Qt::AlignVCenter);
        // This label alone has stretch, so it takes the width the others leave; as it stays on one
        // line, the tooltip carries the full text.
        auto* what = textLabel(q(line.text), 8, QFont::Normal, kit::color(KitColor::secondary, pal), Lines::one);
        what->setToolTip(q(line.text));
        row->addWidget(what, 1, Qt::AlignVCenter);
        auto* button = plainButton(q(line.action), "", kit::color(KitColor::accent, pal), 8,
                                   QStringLiteral("popoverSignInAgain"));
        button->setAccessibleName(q(line.actionName));
        button->setFocusPolicy(Qt::StrongFocus);
        // The click comes after this loop has ended, when `line` may be gone, so the handler holds
        // its own copy of the slug.
        const std::string slug = line.slug;
        in_place::on(button, &QPushButton::clicked, [signIn, slug] { signIn(slug); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        stack->addWidget(frame);
    }
    return column;
}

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
    // Room for two lines and 2 pixels to spare: a line spacing of 12 gives 26. The height is
    // measured from the label's own font, so it has to follow the call that sets that font.
    text->setMaximumHeight(2 * text->fontMetrics().lineSpacing() + 2);
    row->addWidget(text, 1, Qt::AlignTop);
    return frame;
}

}  // namespace corvane::popover_parts
