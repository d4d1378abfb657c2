#include "app/menubar/MenuBarContentView.h"

// The column: its sections in order, rebuilt and laid over what is shown
// whenever what they show changes; its height, its focus and the cross-fade
// between two styles. Each section is drawn by its part (PopoverParts.h).

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/WindowRouter.h"
#include "app/menubar/PopoverParts.h"
#include "app/screens/today/TodayCards.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane {

MenuBarContentView::MenuBarContentView(Sources sources, Now now, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), now_(std::move(now)) {
    setObjectName(QStringLiteral("menuBarContentView"));
    setFixedWidth(MenuBarPopover::columnWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    column_ = new QVBoxLayout(this);
    const int pad = MenuBarPopover::columnPadding;
    column_->setContentsMargins(pad, pad, pad, pad);
    column_->setSpacing(12);
    buildHeader(column_);

    auto& store = sources_.store;
    connect(&store, &ProviderStore::providersChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&store, &ProviderStore::privacyChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&store, &ProviderStore::monthlyBudgetUSDChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&store, &ProviderStore::budgetMonitoringEnabledChanged, this, &MenuBarContentView::scheduleRebuild);
    connect(&sources_.prefs, &MenuBarPreferences::changed, this, &MenuBarContentView::scheduleRebuild);
    connect(&sources_.windows, &ProviderSortPreferenceStore::windowSelectionChanged, this,
            &MenuBarContentView::scheduleRebuild);
    rebuildNow();
}

PopoverInput MenuBarContentView::input() const {
    return PopoverInput{StatusLabelInput::of(sources_.store, sources_.windows.windowSelection(), now_()), selection_};
}

void MenuBarContentView::setProviderSelection(MenuBarProviderSelection selection) {
    selection_ = std::move(selection);
    rebuildNow();
}

void MenuBarContentView::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_) rebuildNow();
    });
}

void MenuBarContentView::reconcileCatalogue() {
    const PopoverInput in = input();
    auto catalogue =
        MenuBarPopover::todayInput(MenuBarPopover::filteredProviders(in, sources_.prefs), in.store.now).windowDisplayCatalog();
    if (catalogue_ == catalogue) return;
    catalogue_ = catalogue;
    sources_.windows.reconcileWindows(catalogue);
}

void MenuBarContentView::rebuildNow() {
    using popover_parts::hairline, popover_parts::hbox, popover_parts::plainButton, popover_parts::q,
        popover_parts::trText;
    rebuildPending_ = false;
    reconcileCatalogue();
    const PopoverInput in = input();
    const QPalette pal = palette();
    const bool attention = MenuBarLabel::needsAttention(in.store.providers);
    const QColor dot = kit::color(attention ? KitColor::accentSecondary : KitColor::accent, pal);
    auto paintDot = [&](QLabel* label) {
        label->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(kit::styleSheetColor(dot)));
    };
    paintDot(titleDot_);
    titleDot_->setAccessibleName(q(MenuBarPopover::attentionText(attention)));
    if (version_->text().isEmpty() && sources_.coreVersion)
        version_->setText(q(MenuBarPopover::coreVersionText(sources_.coreVersion())));
    checkCurrentStyle();

    // A new content style cross-fades from a picture of the old body while the popover is open.
    const auto style = sources_.prefs.contentStyle();
    const bool styleChanged = lastStyle_ && *lastStyle_ != style;
    lastStyle_ = style;
    QPixmap before;
    QPoint beforeAt;
    if (styleChanged && body_ && isVisible()) {
        before = body_->grab();
        beforeAt = body_->pos();
    }
    // Drawn afresh and laid over what is shown, so a chip, a pin button or the
    // scrolled strip keeps its place while figures change.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("popoverBody"));
    in_place::setOwnState(body);  // the cross-fade's effect is its own
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(popover_parts::filterStrip(MenuBarPopover::filterChips(in, sources_.prefs), pal,
                                                 [this](const MenuBarProviderSelection& chosen) {
                                                     setProviderSelection(chosen);
                                                 }));
    if (const auto expired = MenuBarPopover::expiredSignIns(in, sources_.prefs); !expired.empty())
        layout->addWidget(popover_parts::signInLines(expired, pal, [this](const std::string& slug) {
            // The provider's row in the main window, where its sign-in is renewed.
            sources_.router.showMainWindow(CorvaneDeepLinkRoute::provider(QString::fromStdString(slug), false));
        }));
    const auto visible = MenuBarPopover::visibleProviders(in.store.providers, sources_.prefs);
    const auto rail = MenuBarPopover::quotaRailProviders(visible);
    if (!rail.empty()) {
        std::vector<PopoverRailTile> tiles;
        const bool hideMoney = MenuBarMoneyPrivacy::of(in.store.privacy).moneyHidden;
        for (const auto& provider : rail)
            tiles.push_back(MenuBarPopover::railTile(provider, hideMoney, in.store.now, sources_.history));
        layout->addWidget(popover_parts::quotaRail(tiles, pal));
    }
    if (auto line = MenuBarPopover::burnRateLine(in, sources_.prefs, sources_.history))
        layout->addWidget(popover_parts::burnRateLine(*line, pal));
    layout->addWidget(usageSection(in));
    auto* divider = hairline(pal, false);
    divider->setObjectName(QStringLiteral("popoverDivider"));
    layout->addWidget(divider);
    // Header (0), title row (1), then the body; the footer follows it.
    in_place::show(body_, column_, 2, body);
    body_->show();  // counted by the column's size at once, not after the queued show

    if (!badge_) {
        const QColor accent = kit::color(KitColor::accent, pal);
        auto* openCorvane = plainButton(trText("Open Corvane"), "rectangle.expand.vertical", accent, 9,
                                        QStringLiteral("popoverOpenCorvane"));
        connect(openCorvane, &QPushButton::clicked, this, [this] { sources_.router.showMainWindow(std::nullopt); });
        auto* quit = plainButton(trText("Quit"), "power", kit::color(KitColor::secondary, pal), 9,
                                 QStringLiteral("popoverQuit"));
        quit->setAccessibleName(trText("Quit Corvane"));
        connect(quit, &QPushButton::clicked, this, [this] {
            if (sources_.quit) sources_.quit();
        });
        auto* buttons = new QWidget;
        buttons->setObjectName(QStringLiteral("popoverFooterButtons"));
        auto* stack = new QVBoxLayout(buttons);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        stack->addWidget(openCorvane);
        stack->addWidget(quit);
        column_->addWidget(buttons);
        footerDot_ = new QLabel;
        footerDot_->setFixedSize(6, 6);
        badge_ = new MenuBarDataAgeView(/*compact=*/false, [this] { return now_(); });
        // What counts down with the clock (the burn rate's time left, resets)
        // moves on with the badge's minute, in place, while the popup is open.
        connect(&badge_->clock(), &DataAgeClock::ticked, this, &MenuBarContentView::scheduleRebuild);
        auto* status = hbox(6, {footerDot_, badge_}, true);
        status->setObjectName(QStringLiteral("popoverFooterStatus"));
        column_->addWidget(status);
    }
    paintDot(footerDot_);
    badge_->setReadAt(oldestSourceReadAt(visible));
    ++rebuilds_;
    fitHeight();
    if (!before.isNull()) crossFade(before, beforeAt);
}

namespace {

// Lays out every part from the innermost out, so each size the column adds
// up is the current one, also while the popup is closed: Qt lays out only
// what is shown, and otherwise only after the event that changed it.
void settleLayouts(QWidget* root) {
    const QList<QWidget*> parts = root->findChildren<QWidget*>();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (QLayout* layout = (*it)->layout(); layout && !(*it)->isWindow()) layout->activate();
    root->layout()->activate();
}

}  // namespace

// The width stays fixed; the height follows the content.
void MenuBarContentView::fitHeight() {
    settleLayouts(this);
    const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width())
                                                    : column_->totalSizeHint().height();
    if (height != minimumHeight() || height != maximumHeight()) setFixedHeight(height);
}

void MenuBarContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitHeight();
}

// A part that changed after the rebuild (a text, the end of a fade) asks
// the column to lay itself out again: the height follows.
bool MenuBarContentView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible()) fitHeight();
    return handled;
}

// The popup gives its content the focus as it opens: the chosen chip takes
// it, so the keyboard starts at the filter.
void MenuBarContentView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    QWidget* target = nullptr;
    for (auto* chip : findChildren<QAbstractButton*>(QStringLiteral("providerFilterChip"))) {
        if (chip->isChecked()) {
            target = chip;
            break;
        }
        if (!target) target = chip;  // none chosen: the first
    }
    if (!target) target = findChild<QPushButton*>(QStringLiteral("popoverRefresh"));
    if (target) target->setFocus(event->reason());
}

void MenuBarContentView::crossFade(const QPixmap& before, QPoint at) {
    if (styleTransition_) styleTransition_->stop();  // its end removes the earlier picture
    auto* ghost = new QLabel(this);
    ghost->setObjectName(QStringLiteral("popoverStyleGhost"));
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(before);
    ghost->setGeometry(QRect(at, before.deviceIndependentSize().toSize()));
    auto* ghostFade = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(ghostFade);
    ghost->show();
    ghost->raise();
    QPointer<QWidget> body = body_;
    auto* bodyFade = new QGraphicsOpacityEffect(body);
    bodyFade->setOpacity(0);
    body->setGraphicsEffect(bodyFade);

    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("popoverStyleTransition"));
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QGraphicsOpacityEffect> fadeIn = bodyFade;
    connect(animation, &QVariantAnimation::valueChanged, ghost, [ghostFade, fadeIn](const QVariant& value) {
        const double t = value.toDouble();
        ghostFade->setOpacity(1 - t);
        if (fadeIn) fadeIn->setOpacity(t);
    });
    connect(animation, &QAbstractAnimation::finished, this, [ghost, body] {
        ghost->deleteLater();
        if (body) body->setGraphicsEffect(nullptr);  // drawn directly again
    });
    styleTransition_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* MenuBarContentView::usageSection(const PopoverInput& in) {
    const QPalette pal = palette();
    const popover_parts::TogglePin togglePin = [this](const std::string& slug, const std::string& label) {
        sources_.prefs.togglePin(slug, label);
    };
    const auto style = sources_.prefs.contentStyle();
    const auto form = MenuBarPopover::form(style, in.store.windowSelection.has_value());
    const auto filtered = MenuBarPopover::filteredProviders(in, sources_.prefs);
    const auto& privacy = in.store.privacy;
    const Date now = in.store.now;
    auto* wrapper = new QWidget;
    wrapper->setObjectName(QStringLiteral("popoverUsageSection"));
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style == MenuBarContentStyle::bento ? 11 : 6);
    if (MenuBarPopover::showsBudgetSummary(style)) layout->addWidget(popover_parts::budgetSummary(MenuBarPopover::budgetSummary(in.store), pal));
    // The API accounts in the style's own form, with their month's spend.
    auto addAccounts = [&] {
        const auto accounts = MenuBarPopover::apiAccounts(filtered);
        if (accounts.empty()) return;
        if (style == MenuBarContentStyle::bento)
            layout->addWidget(popover_parts::bento(MenuBarPopover::bentoTiles(accounts, sources_.prefs, privacy, now), pal));
        else
            layout->addWidget(popover_parts::providerRows(
                MenuBarPopover::providerList(accounts, sources_.prefs, privacy, now).rows,
                QStringLiteral("popoverAccountList"), pal, togglePin));
    };
    switch (form) {
        case PopoverForm::capacityCard: {
            // In place of the subscriptions' rows; no card at all without a window to show.
            const auto rows = MenuBarPopover::capacityRows(in, sources_.prefs);
            if (!rows.empty()) {
                auto* card = new TodayCapacityCard(rows, now, MenuBarPopover::capacityRowLabel, {});
                card->setObjectName(QStringLiteral("popoverCapacityCard"));
                layout->addWidget(card);
            }
            addAccounts();
            break;
        }
        case PopoverForm::compact:
            layout->addWidget(popover_parts::providerList(
                MenuBarPopover::providerList(filtered, sources_.prefs, privacy, now), pal, togglePin));
            break;
        case PopoverForm::bento:
            if (!filtered.empty())
                layout->addWidget(
                    popover_parts::bento(MenuBarPopover::bentoTiles(filtered, sources_.prefs, privacy, now), pal));
            break;
        case PopoverForm::gauge: {
            const auto gauge =
                MenuBarPopover::gauge(MenuBarPopover::riskWindows(filtered, in.store.windowSelection, now), filtered,
                                      sources_.prefs, now);
            layout->addWidget(popover_parts::gaugeView(gauge, pal));
            // A filter with no window to put in front (an API account's chip) still shows its spend.
            if (!gauge.hero) addAccounts();
            break;
        }
    }
    return wrapper;
}

QWidget* MenuBarPopoverContent::make(QWidget* parent) {
    auto* view = new MenuBarContentView(sources_, dateNow, parent);
    return view;
}

}  // namespace corvane

#include "moc_MenuBarContentView.cpp"
