/*
 * Builds the two rows at the top of the column and wires their controls to what sources_ holds:
 * the refresh, the preferences and the router. buildHeader creates viewButton_ and then has
 * buildViewMenu hang the menu on it and fill styleGroup_. checkCurrentStyle walks that group, so
 * the header has to be built before it runs. The menu's handlers write a choice to the preferences
 * or call the router, and redraw nothing themselves.
 */
#include "app/menubar/MenuBarContentView.h"

// The column's menus and header: Refresh, the View menu with its styles and
// display modes, the way to the main window; the title row.

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/WindowRouter.h"
#include "app/menubar/PopoverParts.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/menubar/MenuBarPreferences.h"

namespace corvane {

// Appends the button row and then the title row to column. The widgets start without a parent and
// get one when hbox and addWidget put them in a layout. Colours are read from the palette once and
// baked into icons and style sheets, so a later palette change does not reach them.
void MenuBarContentView::buildHeader(QVBoxLayout* column) {
    using popover_parts::hairline, popover_parts::hbox, popover_parts::plainButton, popover_parts::symbolLabel,
        popover_parts::textLabel, popover_parts::trText;
    const QPalette pal = palette();
    const QColor accent = kit::color(KitColor::accent, pal);
    const QColor secondary = kit::color(KitColor::secondary, pal);

    auto* refresh = plainButton(trText("Refresh"), "arrow.clockwise", accent, 8, QStringLiteral("popoverRefresh"));
    // Spoken by what each does and to what; the shown word starts the name.
    refresh->setAccessibleName(trText("Refresh all providers"));
    connect(refresh, &QPushButton::clicked, this, [this] { sources_.refresh.run(); });
    auto* divider = hairline(pal, true);
    // hairline fixes only the width of a vertical line; without a height of its own the row would
    // stretch it from top to bottom.
    divider->setFixedHeight(14);
    viewButton_ = new QToolButton;
    viewButton_->setObjectName(QStringLiteral("popoverViewMenu"));
    viewButton_->setText(trText("View"));
    viewButton_->setIcon(platform::Symbols::tintedIcon(QStringLiteral("gearshape"), accent, QSize(12, 12)));
    viewButton_->setIconSize(QSize(12, 12));
    viewButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    viewButton_->setAccessibleName(trText("View options"));
    // The button has no click handler, so pressing it must open the menu at once.
    viewButton_->setPopupMode(QToolButton::InstantPopup);
    viewButton_->setAutoRaise(true);
    viewButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; } "
                                              "QToolButton::menu-indicator { image: none; }")
                                   .arg(kit::styleSheetColor(accent)));
    QFont small = viewButton_->font();
    small.setPointSizeF(8);
    viewButton_->setFont(small);
    buildViewMenu();
    // With no text, plainButton leaves the accessible name empty, so the tooltip and the name are
    // both set by hand below.
    auto* openMain = plainButton(QString(), "rectangle.expand.vertical", secondary, 10,
                                 QStringLiteral("popoverOpenMainWindow"));
    openMain->setToolTip(trText("Open main window"));
    openMain->setAccessibleName(trText("Open main window"));
    connect(openMain, &QPushButton::clicked, this, [this] { sources_.router.showMainWindow(std::nullopt); });
    auto* header = hbox(8, {refresh, divider, viewButton_, nullptr, openMain});
    header->setObjectName(QStringLiteral("popoverHeader"));
    header->layout()->setContentsMargins(0, 0, 0, 4);  // 4 px more below the header
    column->addWidget(header);

    auto* gauge = symbolLabel("gauge.with.dots.needle.67percent", accent, 13);
    auto* title = textLabel(QStringLiteral("Corvane"), 11, QFont::Bold, kit::color(KitColor::primary, pal));
    title->setObjectName(QStringLiteral("popoverTitle"));
    titleDot_ = new QLabel;
    titleDot_->setObjectName(QStringLiteral("popoverAttentionDot"));
    titleDot_->setFixedSize(6, 6);
    version_ = textLabel(QString(), 7.5, QFont::Normal, secondary);
    version_->setObjectName(QStringLiteral("popoverCoreVersion"));
    auto* titleRow = hbox(6, {gauge, title, titleDot_, nullptr, version_});
    titleRow->setObjectName(QStringLiteral("popoverTitleRow"));
    column->addWidget(titleRow);
}

// Made once with the header: a rebuild only moves the style's check mark.
void MenuBarContentView::buildViewMenu() {
    using popover_parts::q, popover_parts::trText;
    // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
    auto* menu = new QMenu(viewButton_);
    menu->setObjectName(QStringLiteral("popoverViewMenuList"));
    viewButton_->setMenu(menu);
    QMenu* styles = menu->addMenu(trText("View style"));
    styles->setObjectName(QStringLiteral("popoverViewStyleMenu"));
    styles->menuAction()->setObjectName(QStringLiteral("popoverViewStyle"));
    styleGroup_ = new QActionGroup(styles);
    styleGroup_->setExclusive(true);
    // The three style names are shown as written.
    const std::pair<MenuBarContentStyle, const char*> entries[] = {
        {MenuBarContentStyle::compact, "Compact"}, {MenuBarContentStyle::bento, "Bento"}, {MenuBarContentStyle::gauge, "Gauge"}};
    for (const auto& [style, title] : entries) {
        QAction* action = styles->addAction(QString::fromLatin1(title));
        action->setObjectName(QStringLiteral("popoverStyle_") + QString::fromLatin1(title));
        action->setCheckable(true);
        // checkCurrentStyle finds the item by this number, so both sides must cast the enum the
        // same way.
        action->setData(int(style));
        styleGroup_->addAction(action);
        // triggered comes from a user's choice and not from setChecked, so moving the check mark
        // does not write the preference again.
        connect(action, &QAction::triggered, this, [this, s = style] { sources_.prefs.setContentStyle(s); });
    }
    menu->addSeparator();
    const std::pair<MenuBarDisplayMode, const char*> modes[] = {
        {MenuBarDisplayMode::budgetTotal, QT_TRANSLATE_NOOP("MenuBarPopover", "Budget total")},
        {MenuBarDisplayMode::specificWindow, QT_TRANSLATE_NOOP("MenuBarPopover", "Specific window")},
        {MenuBarDisplayMode::mostRecentChange, QT_TRANSLATE_NOOP("MenuBarPopover", "Most recent change")}};
    for (const auto& [mode, title] : modes) {
        QAction* action = menu->addAction(trText(title));
        action->setObjectName(QStringLiteral("popoverMode_") + q(menubar_display_mode::rawValue(mode)));
        connect(action, &QAction::triggered, this, [this, m = mode] {
            // Each mode item, the specific window one too, also empties the pinned windows.
            sources_.prefs.setDisplayMode(m);
            sources_.prefs.setPinnedWindows({});
        });
    }
    menu->addSeparator();
    QAction* settings = menu->addAction(trText("Open Settings > Tray"));
    settings->setObjectName(QStringLiteral("popoverOpenSettings"));
    connect(settings, &QAction::triggered, this, [this] {
        // The router writes the main window's section and tells it so.
        sources_.router.showMainWindow(CorvaneDeepLinkRoute::of(CorvaneDeepLinkRoute::Kind::settings));
    });
}

// Brings the check mark in line with the stored style. Only the matching action is touched: the
// exclusive group clears the one checked before. If bento is stored while Compact is checked, the
// loop checks Bento and the group unchecks Compact. A stored value that matches no item leaves the
// marks as they are.
void MenuBarContentView::checkCurrentStyle() {
    const int current = int(sources_.prefs.contentStyle());
    for (QAction* action : styleGroup_->actions())
        if (action->data().toInt() == current && !action->isChecked()) action->setChecked(true);
}

}  // namespace corvane
