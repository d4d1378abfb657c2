/*
 * Builds the spend summary and the provider rows as widget trees from prepared texts, tints and
 * flags. providerList lets providerRows build the rows, then adds its header, legend and closing
 * line to the layout it gets back, so it relies on how that block is made. A provider's row is a
 * header from rowHeader (icon, name, trailing label) above one block for each usage window.
 * Optional parts that are absent add no widget and so leave no gap. A click on a pin goes out
 * through the callback; nothing here changes the pinned state.
 */
#include "app/menubar/PopoverParts.h"

// The lists: the month's spend against the budget, and the provider rows
// with their window lines, pace bars and pin buttons (the bento tiles share
// the rows' header line).

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"

namespace corvane::popover_parts {

QWidget* budgetSummary(const PopoverBudgetSummary& summary, const QPalette& pal) {
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("popoverBudgetSummary"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* caption = textLabel(q(summary.caption), 8.5, QFont::Normal, secondary);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(1);
    auto* headline = digits(textLabel(q(summary.headline), 10, QFont::DemiBold, kit::color(KitColor::primary, pal)));
    headline->setObjectName(QStringLiteral("popoverBudgetHeadline"));
    figures->addWidget(headline, 0, Qt::AlignRight);
    // The warning and the note share the place under the headline: with both set, the warning is
    // shown and the note is dropped.
    if (summary.warning) {
        auto* warning = textLabel(q(*summary.warning), 7.5, QFont::Normal, QColor(255, 149, 0));
        warning->setObjectName(QStringLiteral("popoverPriceNotSet"));
        figures->addWidget(warning, 0, Qt::AlignRight);
    } else if (summary.note) {
        auto* note = textLabel(q(*summary.note), 7.5, QFont::Normal, secondary);
        note->setObjectName(QStringLiteral("popoverPriceEstimated"));
        figures->addWidget(note, 0, Qt::AlignRight);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(caption, 0, Qt::AlignTop);
    top->addStretch(1);
    top->addLayout(figures);
    stack->addLayout(top);
    if (summary.bar) {
        // The second argument, where the window bars further down pass `elapsed`, is empty here:
        // this bar is given the spend alone.
        auto* bar = new PaceProgressBar(*summary.bar, std::nullopt, kit::color(summary.barTint, pal), 5);
        bar->setObjectName(QStringLiteral("popoverBudgetBar"));
        stack->addWidget(bar);
    }
    auto* subtitle = digits(textLabel(q(summary.subtitle), 7.5, QFont::Normal, secondary));
    subtitle->setObjectName(QStringLiteral("popoverBudgetSubtitle"));
    stack->addWidget(subtitle);
    return block;
}

namespace {

QWidget* providerIcon(const PopoverProviderRow& row, int size, const QPalette& pal) {
    const QColor accent = row.accent.custom ? *row.accent.custom : kit::color(row.accent.role, pal);
    // The measures follow from `size`: 16 gives a symbol of size 9 and a corner radius of 8, half
    // the side, which makes the background a circle.
    auto* icon = symbolLabel(row.symbol, accent, size / 2 + 1);
    icon->setFixedSize(size, size);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(kit::styleSheetColor(withAlpha(accent, 0.16))).arg(size / 2));
    return icon;
}

QWidget* trailingLabel(const PopoverTrailingLabel& label, const QPalette& pal) {
    using Kind = PopoverTrailingLabel::Kind;
    const QColor secondary = kit::color(KitColor::secondary, pal);
    switch (label.kind) {
        // No label is a null pointer, not an empty widget, so a caller has to test the result
        // before adding it to a layout.
        case Kind::none: return nullptr;
        case Kind::apiKey:
        case Kind::noKey: return textLabel(q(label.text), 7.5, QFont::Normal, secondary);
        case Kind::setPrice: return textLabel(q(label.text), 7.5, QFont::DemiBold, QColor(255, 149, 0));
        case Kind::price: {
            auto* price = textLabel(q(label.text), 8.5, QFont::Normal, secondary);
            if (!label.estimate) return price;
            return hbox(4, {price, textLabel(q(*label.estimate), 7.5, QFont::Normal, secondary)});
        }
    }
    return nullptr;
}

}  // namespace

// The provider list wraps a long name onto a second line; the bento tile keeps one.
QWidget* rowHeader(const PopoverProviderRow& row, int iconSize, int spacing, QFont::Weight weight, const QPalette& pal,
                   int lines) {
    auto* name = textLabel(q(row.name), 9, weight, kit::color(KitColor::primary, pal),
                           lines > 1 ? Lines::wrap : Lines::one);
    name->setObjectName(QStringLiteral("popoverProviderName"));
    if (lines > 1) {
        name->setWordWrap(true);
        // Ignored drops the name's own preferred width, so a long name does not ask for a wider
        // popup; the stretch given below hands it the width that the icon and the trailing label
        // leave.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The cap is counted in text lines of the label's own font: 2 lines at a spacing of 14
        // give 28 pixels, and the name gets no more height than that.
        name->setMaximumHeight(lines * name->fontMetrics().lineSpacing());
    }
    name->setMinimumWidth(40);
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(providerIcon(row, iconSize, pal));
    layout->addWidget(name, 1);
    if (QWidget* trailing = trailingLabel(row.trailing, pal)) layout->addWidget(trailing);
    return header;
}


QWidget* providerList(const PopoverProviderList& list, const QPalette& pal, const TogglePin& togglePin) {
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* block = providerRows(list.rows, QStringLiteral("popoverProviderList"), pal, togglePin);
    // The cast is unchecked and holds because providerRows gives its block a QVBoxLayout; another
    // kind of layout there would break the inserts below.
    auto* stack = static_cast<QVBoxLayout*>(block->layout());
    stack->setContentsMargins(0, 2, 0, 0);
    int at = 0;
    // `at` counts the widgets put in front of the rows. With a legend the header is at 0, the
    // legend at 1 and the first row at 2; without one the rows start at 1.
    stack->insertWidget(at++, textLabel(q(list.header), 8.5, QFont::Normal, secondary));
    if (list.legend) stack->insertWidget(at++, textLabel(q(*list.legend), 7.5, QFont::Normal, secondary));
    if (list.more) {
        auto* more = textLabel(q(*list.more), 7.5, QFont::Normal, secondary);
        more->setObjectName(QStringLiteral("popoverMoreProviders"));
        stack->addWidget(more);
    }
    return block;
}

QWidget* providerRows(const std::vector<PopoverProviderRow>& rows, const QString& name, const QPalette& pal,
                      const TogglePin& togglePin) {
    const QColor secondary = kit::color(KitColor::secondary, pal);
    auto* block = new QWidget;
    block->setObjectName(name);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    for (const auto& row : rows) {
        auto* rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("popoverProviderRow"));
        // The row is keyed by its provider and, further down, each line by its window's label, so
        // neither is known by its place in the list.
        in_place::setKey(rowWidget, q(row.slug));
        auto* rowStack = new QVBoxLayout(rowWidget);
        rowStack->setContentsMargins(0, 0, 0, 0);
        rowStack->setSpacing(2);
        rowStack->addWidget(rowHeader(row, 16, 6, QFont::Medium, pal, 2));
        for (const auto& w : row.windows) {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("popoverWindowRow"));
            in_place::setKey(line, q(w.label));
            auto* lineStack = new QVBoxLayout(line);
            lineStack->setContentsMargins(2, 0, 0, 0);
            lineStack->setSpacing(2);
            auto* top = new QHBoxLayout;
            top->setSpacing(5);
            auto* title = textLabel(q(w.title), 8.5, QFont::Normal, kit::color(KitColor::primary, pal), Lines::one);
            top->addWidget(title, 1);
            auto* percent = digits(textLabel(q(w.percentText), 8.5, QFont::DemiBold, kit::color(w.percentTint, pal)));
            percent->setObjectName(QStringLiteral("popoverWindowPercent"));
            // The percent gets at least 38 pixels and the reset text exactly 108, both aligned
            // right, so the figures line up from one window line to the next; the title takes the
            // width that is left.
            percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            percent->setMinimumWidth(38);
            top->addWidget(percent);
            auto* reset = digits(textLabel(q(w.resetText), 7.5, QFont::Normal, secondary));
            reset->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            reset->setFixedWidth(108);
            top->addWidget(reset);
            auto* pin = new QToolButton;
            pin->setObjectName(QStringLiteral("popoverPinButton"));
            pin->setAutoRaise(true);
            const QColor pinInk = w.pinned ? kit::color(KitColor::accent, pal) : withAlpha(secondary, 0.6);
            pin->setIcon(platform::Symbols::tintedIcon(QStringLiteral("pin"), pinInk, QSize(12, 12)));
            pin->setIconSize(QSize(12, 12));
            pin->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(kit::styleSheetColor(pinInk)));
            pin->setToolTip(trText("Pin to tray"));
            pin->setAccessibleName(q(w.pinAccessibleText));
            // A click does not flip the button by itself. What it shows comes from `pinned` while
            // building, so a new state appears with new data.
            pin->setCheckable(false);
            pin->setProperty("pinned", w.pinned);
            pin->setEnabled(w.pinEnabled);
            // The handler keeps copies of slug and label, since `row` and `w` refer to the
            // caller's data and a click comes later. It passes both on: the slug says which
            // provider, the label which of its windows.
            in_place::on(pin, &QToolButton::clicked, [togglePin, slug = row.slug, label = w.label] { togglePin(slug, label); });
            top->addWidget(pin);
            lineStack->addLayout(top);
            // The bar and the percent figure above it use the same tint, so they change colour
            // together; the pace text below has a tint of its own.
            if (w.showsBar) lineStack->addWidget(new PaceProgressBar(w.percent, w.elapsed, kit::color(w.percentTint, pal), 3));
            if (w.paceText) lineStack->addWidget(digits(textLabel(q(*w.paceText), 7, QFont::Normal, kit::color(w.paceTint, pal))));
            rowStack->addWidget(line);
        }
        stack->addWidget(rowWidget);
    }
    return block;
}

}  // namespace corvane::popover_parts
