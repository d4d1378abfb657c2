/*
 * Shows the dialog that sets the Overview's columns, tiles, sections and provider order. The
 * controls keep no settings of their own: they write straight to the OverviewLayoutStore, its
 * changed signal requests a redraw, and rebuild() reads the store afresh and lays new content over
 * the old. A choice therefore takes effect at once, and Done only closes the sheet. The providers
 * are those passed to the constructor, so one connected while the sheet is open does not appear in
 * it.
 */
#include "app/screens/overview/OverviewCustomizeSheet.h"

#include "shared/overview/OverviewFigures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/overview/OverviewLayoutHelpers.h"
#include "app/screens/today/TodayWidgetKit.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/SegmentedChoice.h"
#include "shared/overview/OverviewLayout.h"

namespace corvane {

namespace {

using TS = today_kit::TextStyle;
using overview_detail::q;

// Made without a parent, like the divider and the move buttons below; the layout it is added to
// gives it one and with it an owner.
QWidget* heading(const QString& text) {
    return new today_kit::KitLabel(text, TS::subheadline, QFont::DemiBold, {KitColor::secondary, 1}, false);
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Named by what it moves: every line has a pair.
QToolButton* moveButton(bool up, bool enabled, const QString& what) {
    // The button only looks the part: the caller decides whether it is enabled and connects the
    // click.
    auto* b = new QToolButton;
    b->setIcon(platform::Symbols::icon(up ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down")));
    b->setAutoRaise(true);
    b->setObjectName(up ? QStringLiteral("move-up") : QStringLiteral("move-down"));
    b->setAccessibleName((up ? OverviewCustomizeSheet::tr("Move %1 up") : OverviewCustomizeSheet::tr("Move %1 down"))
                             .arg(what));
    b->setToolTip(b->accessibleName());
    b->setEnabled(enabled);
    return b;
}

}  // namespace

// The store is held by reference and must outlive the sheet, while the providers are moved into a
// member of the sheet's own.
OverviewCustomizeSheet::OverviewCustomizeSheet(std::vector<Provider> providers, OverviewLayoutStore& layout,
                                               QWidget* parent)
    : QDialog(parent), providers_(std::move(providers)), layout_(layout) {
    setObjectName(QStringLiteral("overview-customize-sheet"));
    setWindowTitle(tr("Customize Overview"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(480, 520);
    resize(520, 640);
    outer_ = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox;
    auto* reset = buttons->addButton(tr("Reset"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("overview-customize-reset"));
    reset->setAccessibleName(tr("Reset"));
    auto* done = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    done->setAccessibleName(tr("Done"));
    // Reset leaves the sheet open, since its role neither accepts nor rejects the dialog. The
    // controls catch up through the store's changed signal, not from here.
    connect(reset, &QPushButton::clicked, this, [this] { layout_.resetToDefault(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* scroll = new QScrollArea;
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer_->addWidget(scroll, 1);
    outer_->addWidget(buttons);
    // After the change's event: the control that made it is laid over, not replaced.
    connect(&layout_, &OverviewLayoutStore::changed, this, [this] { draw_.request(); });
    // Has to be set before rebuild(), which casts body_ back to the scroll area. The cast is
    // unchecked, so body_ must not be given a widget of another type.
    body_ = scroll;
    rebuild();
}

// Builds the whole content from the store's present state and hands it over in one piece at the
// end. The outer layout, the scroll area and the Reset and Done buttons are made once in the
// constructor and are not touched here.
void OverviewCustomizeSheet::rebuild() {
    auto* scroll = static_cast<QScrollArea*>(body_);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("overview-customize-content"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(18);

    // Columns.
    auto* columns = new QWidget;
    auto* cv = new QVBoxLayout(columns);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(10);
    cv->addWidget(heading(tr("Columns")));
    auto* segments = new QWidget;
    segments->setAccessibleName(tr("Columns"));
    auto* sh = new QHBoxLayout(segments);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(0);
    // A button group is exclusive by default, so one option at a time is checked. As a child of
    // segments it goes away with the buttons it groups.
    auto* group = new QButtonGroup(segments);
    for (auto option : overview_layout_option::allCases()) {
        auto* b = new QPushButton(q(overview_layout_option::label(option)));
        b->setObjectName(QStringLiteral("columns-") + q(overview_layout_option::rawValue(option)));
        b->setCheckable(true);
        b->setChecked(layout_.layoutOption() == option);
        group->addButton(b);
        sh->addWidget(b);
        in_place::on(b, &QPushButton::clicked, [this, option] { layout_.setLayoutOption(option); });
    }
    kit::makeSegmented(group);
    cv->addWidget(segments);
    cv->addWidget(new today_kit::KitLabel(tr("Auto adapts between one and three columns as the window changes size."),
                                          TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    v->addWidget(columns);
    v->addWidget(divider());

    // Tiles.
    v->addWidget(heading(tr("Tiles")));
    for (auto tile : overview_tile::allCases()) {
        // The title is looked up in the "Overview" context and not in the sheet's own, as are the
        // section titles below.
        auto* box = new QCheckBox(QCoreApplication::translate("Overview", overview_tile::displayTitle(tile).c_str()));
        box->setObjectName(QStringLiteral("tile-") + q(overview_tile::rawValue(tile)));
        // Set before the handler is attached: setChecked() emits toggled when the state changes,
        // and the other order could write the value just read back to the store.
        box->setChecked(layout_.isTileVisible(tile));
        in_place::on(box, &QCheckBox::toggled, [this, tile](bool on) { layout_.setTileVisible(on, tile); });
        v->addWidget(box);
    }
    v->addWidget(divider());

    // Sections.
    v->addWidget(heading(tr("Overview sections")));
    // Follows the stored order rather than a fixed list, so a move shows up as a changed position
    // on the next redraw.
    for (auto section : layout_.order()) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("section-") + q(overview_section::rawValue(section)));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* box = new QCheckBox(QCoreApplication::translate("Overview", overview_section::displayTitle(section).c_str()));
        box->setChecked(layout_.isVisible(section));
        in_place::on(box, &QCheckBox::toggled, [this, section](bool on) { layout_.setVisible(on, section); });
        h->addWidget(box);
        h->addStretch();
        // The same store and the same step, -1 for up and 1 for down, decide both whether a button
        // is enabled and what its click does. The two must be changed together.
        auto* up = moveButton(true, layout_.canMove(section, -1), box->text());
        auto* down = moveButton(false, layout_.canMove(section, 1), box->text());
        in_place::on(up, &QToolButton::clicked, [this, section] { layout_.move(section, -1); });
        in_place::on(down, &QToolButton::clicked, [this, section] { layout_.move(section, 1); });
        h->addWidget(up);
        h->addWidget(down);
        v->addWidget(line);
    }
    v->addWidget(divider());

    // Provider order.
    v->addWidget(heading(tr("Provider order")));
    std::vector<std::string> slugs;
    // Collected in the order the providers were given; the store then turns this into the order to
    // show.
    for (const auto& p : providers_) slugs.push_back(p.slug);
    const auto ordered = layout_.resolvedProviderOrder(slugs);
    if (ordered.empty())
        v->addWidget(new today_kit::KitLabel(tr("Connect a provider to arrange its position."), TS::caption,
                                             QFont::Normal, {KitColor::secondary, 1}, true));
    for (const auto& slug : ordered) {
        // The order holds slugs only, so the provider is looked up for its name and colour. A slug
        // with no match is skipped before anything is dereferenced.
        const Provider* p = nullptr;
        for (const auto& candidate : providers_)
            if (candidate.slug == slug) {
                p = &candidate;
                break;
            }
        if (!p) continue;
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("provider-") + q(slug));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        const OverviewProviderColor brand = customizeSheetDotColor(*p);
        // A fixed brand colour wins; otherwise the role is resolved against the palette as it is
        // now, so the dot's colour is settled anew at each rebuild.
        const QColor dotColor = brand.fixed ? *brand.fixed : kit::color(brand.role, line->palette());
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        // A radius of 4 on the fixed 8 by 8 label makes a full circle; change the size and the
        // radius together.
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(kit::styleSheetColor(dotColor)));
        h->addWidget(dot);
        auto* name = new QLabel(q(p->displayName));
        name->setTextFormat(Qt::PlainText);
        h->addWidget(name);
        h->addStretch();
        auto* up = moveButton(true, layout_.canMoveProvider(slug, -1, slugs), name->text());
        auto* down = moveButton(false, layout_.canMoveProvider(slug, 1, slugs), name->text());
        // slug and slugs are captured by value because the click comes long after this function's
        // locals are gone. The list is the one canMoveProvider() was asked about, so the move
        // works on the same set of providers.
        in_place::on(up, &QToolButton::clicked, [this, slug, slugs] { layout_.moveProvider(slug, -1, slugs); });
        in_place::on(down, &QToolButton::clicked, [this, slug, slugs] { layout_.moveProvider(slug, 1, slugs); });
        h->addWidget(up);
        h->addWidget(down);
        v->addWidget(line);
    }
    v->addStretch();
    // Comes last, when the content is complete and its handlers are attached.
    in_place::show(scroll, content);
}

}  // namespace corvane

#include "moc_OverviewCustomizeSheet.cpp"
