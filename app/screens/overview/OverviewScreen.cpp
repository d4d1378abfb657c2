/*
 * Draws the scrolling Overview page from a view model and builds its whole widget tree anew for
 * each drawing instead of patching single widgets. Changes from the model, the vendor status, the
 * keyring prompt, key probes and most clicks go through scheduleRebuild, while the constructor, a
 * resize that changes the header's shape and a recording failure call rebuild() directly.
 * rebuild() stacks header, banners, Today sections, grid and footer, and gives the result to
 * in_place::show. Handlers write to the layout and sort stores or call functions held in Services,
 * so the screen knows no concrete sheet. makeOverviewScreen at the end fills those functions in,
 * and anything that opens a sheet from a click is queued until that click is over.
 */
#include "app/screens/overview/OverviewScreen.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

#include "app/Autostart.h"
#include "app/DeepLinks.h"
#include "app/WindowRouter.h"
#include "app/sync/SyncHostNames.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "app/screens/overview/OverviewColumnsLayout.h"
#include "app/screens/overview/OverviewCustomizeSheet.h"
#include "app/screens/overview/OverviewLayoutHelpers.h"
#include "app/screens/providers/connect/ConnectChatGptSheet.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/screens/providers/connect/PasteChatGptTokenSheet.h"
#include "app/screens/providers/connect/PasteClaudeAiCookieSheet.h"
#include "app/screens/providers/connect/StandardConnectSheets.h"
#include "shared/privacy/PrivacyAuditLog.h"
#include "app/screens/overview/OverviewSections.h"
#include "app/screens/overview/OverviewTiles.h"
#include "app/screens/providers/ClaudeCodeLocalCard.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/ProviderEditSheet.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "shared/providers/ProviderStatusService.h"
#include "shared/shell/KeychainVault.h"
#include "app/screens/today/TodayView.h"
#include "shared/shell/KeyringPromptWatch.h"
#include "app/services/ShellServices.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/SegmentedChoice.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/overview/OverviewGrid.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/RecordingStopped.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "shared/today/TodayInputModel.h"
#include "shared/today/TodayPresentationModel.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

namespace {

using overview_kit::label;
using TS = today_kit::TextStyle;

using overview_detail::q;
using overview_detail::row;

// The kit's own drawing in one colour, so it reads in either appearance and
// never turns into the icon theme's full-colour look-alike.
QIcon symbolIcon(const QString& symbol, const QColor& colour) {
    return platform::Symbols::tintedIcon(symbol, colour, QSize(16, 16));
}

// Builds an icon button without a parent; the layout it is added to gives it one. The icon's
// colour is taken from the palette at this moment, so a changed palette shows at the next drawing,
// not in a button already made.
QToolButton* smallButton(const char* symbol, const QString& title, const QString& accessible) {
    auto* b = new QToolButton;
    b->setIcon(symbolIcon(QString::fromLatin1(symbol), kit::color(KitTint{KitColor::primary, 0.7}, b->palette())));
    b->setToolTip(title);
    b->setAccessibleName(accessible);
    b->setAutoRaise(false);
    // Themes without the glyph still get a readable button.
    if (b->icon().isNull()) b->setText(title);
    return b;
}

// A framed card in a fill tinted with a colour role.
QWidget* tintedFrame(QWidget* content, KitTint fill, KitTint stroke, int padding, const char* name) {
    // Both tints are resolved against the new card's palette here and stored as plain colours, as
    // with the icons above. A tint with opacity 0.0 switches that part off: the autostart banner
    // has a fill and no visible stroke, the empty state a stroke and no visible fill.
    auto* card = new CardChrome;
    card->setObjectName(QString::fromLatin1(name));
    card->setFill(kit::color(fill, card->palette()));
    card->setStroke(kit::color(stroke, card->palette()));
    card->contentLayout()->setContentsMargins(padding, padding, padding, padding);
    card->setContent(content);
    return card;
}

}  // namespace

// The order inside matters: the model must exist before the connections, the first day read and
// the first drawing, since they all go through it. The prompt state and the autostart flag are
// settled before rebuild() at the end, so the first drawing already shows them.
OverviewScreen::OverviewScreen(Services services, Date now, QWidget* parent)
    : QScrollArea(parent), services_(std::move(services)), ticker_(new QTimer(this)) {
    setObjectName(QStringLiteral("overview-screen"));
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(this);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reads services_ and not the parameter, which has been moved from by now.
    model_ = std::make_unique<OverviewViewModel>(services_.model, now);
    // Many changes come in a burst (a refresh commits several); draw once.
    connect(model_.get(), &OverviewViewModel::changed, this, &OverviewScreen::scheduleRebuild);
    // An incident's marks widen their headings, so the columns are chosen again.
    if (services_.vendorStatus)
        connect(services_.vendorStatus, &ProviderStatusService::statesChanged, this, &OverviewScreen::scheduleRebuild);
    ticker_->setObjectName(QStringLiteral("overview-minute-ticker"));
    ticker_->setInterval(60'000);
    connect(ticker_, &QTimer::timeout, this, &OverviewScreen::tick);
    ticker_->start();
    if (services_.keyringPromptOpen) {
        // Never waits on the keyring: the line follows the prompt as it opens
        // and closes, drawn only then.
        promptOpen_ = services_.keyringPromptOpen();
        // Following is optional on its own: without this function the state read above is kept as
        // it was at construction.
        if (services_.followKeyringPrompt)
            services_.followKeyringPrompt(this, [this] {
                // The state is read again rather than taken from the signal, and compared with
                // what was last drawn, so a notice that changes nothing costs no redraw.
                const bool open = services_.keyringPromptOpen();
                if (open == promptOpen_) return;
                promptOpen_ = open;
                scheduleRebuild();
            });
    }

    // A refresh sets its time after its snapshot's write has queued the day
    // store's recording, so a read from then on sees today's spend.
    connect(&model_->store(), &ProviderStore::lastRefreshedAtChanged, this, &OverviewScreen::readRecentDays);
    // The first read is started here and not left to the ticker, which would bring the days only
    // after a minute.
    readRecentDays();

    // Decided once, at construction; afterwards only the banner's own buttons change the flag.
    // With checksAutostartPrompt off, neither the prompt state nor the autostart service is asked.
    if (services_.checksAutostartPrompt)
        showingAutostart_ = AutostartPromptState::shouldShow(AutostartPromptState::launchCount(),
                                                             AutostartPromptState::hasResponded(),
                                                             AutostartService::isEnabled());
    // A stopped recording is said under the refresh line while it lasts.
    lockChanges_ = platform::NotificationCenter::defaultCenter().observe(
        app_group_state_lock::failureChangedNotification, platform::DeliveryThread::Main,
        [this](const platform::Notification&) { rebuild(); });
    rebuild();
}

// The observer's callback holds a bare this and calls rebuild(). Dropping it in the destructor's
// body ends the observation while the model and the other members still exist, since members are
// destroyed only after the body has run.
OverviewScreen::~OverviewScreen() { lockChanges_.reset(); }

// A clock given in Services takes the place of the system time everywhere the screen asks for it,
// so time can be set from outside; without one it falls back to dateNow().
Date OverviewScreen::clockNow() const { return services_.clock ? services_.clock() : dateNow(); }

// Takes the clock once, so the status check and the model work with the same moment even if the
// minute turns in between. The day read is only started here; its answer reaches the model later.
void OverviewScreen::tick() {
    const Date now = clockNow();
    if (services_.vendorStatus) services_.vendorStatus->refreshIfNeeded(now);
    readRecentDays();
    model_->setNow(now);
}

// The day store answers on its own queue, so it is read off the GUI thread;
// a later read wins over an earlier one still on its way.
void OverviewScreen::readRecentDays() {
    UsageHistoryStore* store = services_.usageDays;
    if (!store) return;
    // Each read carries the number it was started with. If read 4 is slow and read 5 starts
    // meanwhile, daysEpoch_ is 5: the answer of 4 is dropped whenever it comes, and only that of 5
    // is stored. The reader holds the store by bare pointer, so the store has to outlive a read
    // under way.
    const int epoch = ++daysEpoch_;
    QPointer<OverviewScreen> self(this);
    runOffGuiThread(
        "Overview day-store read", this, [store] { return store->allDays(); },
        [self, epoch](auto days) {
            if (epoch == self->daysEpoch_) self->model_->setRecentDays(std::move(days));
        });
}

// Runs each time the screen comes into view, not just the first time, so keys stored or removed
// while another section was open are noticed on return.
void OverviewScreen::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (services_.vendorStatus) services_.vendorStatus->refreshIfNeeded(clockNow());
    probeKeys();
}

// The key rows read "stored" from this map; a later probe wins over an older one.
void OverviewScreen::probeKeys() {
    // Without a reader the map keeps its present content and no redraw follows.
    if (!services_.readSecret) return;
    const int epoch = ++probeEpoch_;
    QPointer<OverviewScreen> self(this);
    // The account list is worked out here, before the work leaves the main thread; only the secret
    // reads happen elsewhere.
    provider_connection::probeOffMain(provider_connection::probeAccounts(model_->store().providers()),
                                      services_.readSecret, [self, epoch](provider_connection::Presence presence) {
                                          // The epoch has the same part as in readRecentDays(). An
                                          // answer equal to the map already held is dropped too,
                                          // so showing the screen again with unchanged keys does
                                          // not redraw it.
                                          if (!self || epoch != self->probeEpoch_) return;
                                          if (presence.accounts == self->keyPresence_) return;
                                          self->keyPresence_ = std::move(presence.accounts);
                                          self->scheduleRebuild();
                                      });
}

// Redraws later and not at once, because the click that leads here comes from a button inside the
// content that the drawing replaces.
void OverviewScreen::setEditingLayout(bool editing) {
    editing_ = editing;
    scheduleRebuild();
}

// A sheet's own event loop redraws the screen when the store or the layout
// changes under it, which would delete the button whose click opened it while
// that click is still being handled; the sheet opens after the click instead.
void OverviewScreen::afterThisEvent(std::function<void()> work) {
    // The queued call is bound to this object, so Qt discards it if the screen is destroyed before
    // the event loop gets to it, and work may capture this.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// The grid's columns follow the width by themselves; the header's line is chosen here.
void OverviewScreen::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Compares the choice this width calls for with the one last drawn, so dragging the window
    // edge redraws only at the turning point. With headerWidth_ at 600, going from a room of 700
    // to 610 does nothing, while 610 to 590 turns the answer from false to true and rebuilds once.
    if ((headerRoom() < headerWidth_) != headerStacked_) rebuild();
}

// Finds the grid by the object name set in grid() and reads the count from its layout, so the name
// and the layout class must stay in step with that method. Gives 0 while there is no content, no
// grid or another kind of layout.
int OverviewScreen::gridColumns() const {
    auto* grid = widget() ? widget()->findChild<QWidget*>(QStringLiteral("overview-grid")) : nullptr;
    auto* columns = grid ? dynamic_cast<OverviewColumnsLayout*>(grid->layout()) : nullptr;
    return columns ? columns->columns() : 0;
}

// Counted as if the vertical scroll bar were shown, so its coming and going
// with the content does not undo the choice.
int OverviewScreen::headerRoom() const {
    // The 40 is the content's left and right margin of 20 each, set in rebuild(); change both
    // together. With a width of 800, no frame and a scroll bar hint of 14, the room is 800 - 0 -
    // 14 - 40 = 746.
    return width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - 40;
}

void OverviewScreen::rebuild() {
    // Named, so that it lives until rebuild() returns and spans every read of the model below; an
    // unnamed temporary would already end on this line.
    const OverviewViewModel::Drawing drawing(*model_);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("overview-content"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(11);
    v->addWidget(header());
    if (showingAutostart_) v->addWidget(autostartBanner());
    // The empty state is an addition and not a replacement: the Today sections, the grid and the
    // footer are still built below it.
    if (!model_->anyUsageData()) v->addWidget(emptyState());

    // The Today sections over this computer's own providers.
    std::vector<Provider> enabled;
    // Keeps the order the model gives and drops switched-off providers, so these never reach the
    // Today sections or the window catalog taken from them.
    for (const auto& p : model_->orderedProviders())
        if (p.enabled) enabled.push_back(p);
    // The staleness horizon is derived from the store's refresh interval at this drawing, so a
    // changed interval is taken into account the next time the page is drawn.
    const TodayInput input = TodayInput::fromLocalProviders(
        enabled, model_->now(), {},
        provider_data_availability::localStalenessHorizon(model_->store().refreshIntervalMin()));
    const auto catalog = input.windowDisplayCatalog();
    if (!reconciledOnce_ || catalog != reconciledCatalog_) {
        // The flag makes the first drawing reconcile even if its catalog equals the stored one's
        // starting value. Both members are set before the call, so a redraw that the call leads to
        // finds the same catalog and does not reconcile again.
        reconciledOnce_ = true;
        reconciledCatalog_ = catalog;
        model_->sort().reconcileWindows(catalog);
    }
    // Reads the window selection after the reconciling above, so the sections use the selection as
    // it stands for the current catalog. A missing selection becomes a default-constructed one.
    const TodayPresentationModel today(input, model_->now(), std::numeric_limits<std::int64_t>::max(), 6,
                                       model_->sort().windowSelection().value_or(WindowDisplaySelection{}));
    const bool redacted = model_->privacy().hideMoney;
    // Shared by both Today views. It passes on a key and not a provider, since the vector built
    // above is gone by the time a row is clicked; openProviderByKey() looks the provider up at
    // that moment.
    auto select = [this](const std::string& key) { openProviderByKey(key); };
    auto* first = new TodayView(today, {TodaySectionID::needsAttention, TodaySectionID::availableNow}, true, redacted,
                                select);
    first->setObjectName(QStringLiteral("overview-today-first"));
    // A view with no section to show takes no place, not even the gaps beside it.
    auto addToday = [v](TodayView* view) {
        // An unused view has not been given a parent yet, so nothing else would free it and it is
        // deleted here.
        if (view->layout()->count() > 0)
            v->addWidget(view);
        else
            delete view;
    };
    addToday(first);
    auto* second = new TodayView(
        today, {TodaySectionID::recentlyChanged, TodaySectionID::quotaWallet, TodaySectionID::spendThisMonth}, false,
        redacted, select);
    second->setObjectName(QStringLiteral("overview-today-second"));
    // The local coding-assistant card is made once and stays.
    if (!localCard_ && services_.makeLocalCard) localCard_ = services_.makeLocalCard();
    // Unlike its neighbours the card is a member used again in every drawing, so it goes in
    // through in_place::lasting and not as a plain child of content that is thrown away.
    if (localCard_) v->addWidget(in_place::lasting(localCard_));
    addToday(second);
    v->addWidget(grid());
    v->addSpacing(8);
    v->addWidget(footer());
    // Takes up the spare height when the page is shorter than the window, so the sections stay at
    // the top and are not spread out.
    v->addStretch();
    lastDraw_ = in_place::show(this, content);
}

// Besides building the widgets, this sets headerWidth_ and headerStacked_, which resizeEvent()
// compares with the room on later resizes. They describe the header just made, so a control that
// appears or grows moves the turning point with it.
QWidget* OverviewScreen::header() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("overview-header"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    auto* titleRow = new QWidget;
    auto* titleLine = row(titleRow, 6);
    auto* title = overview_kit::figure(QStringLiteral("Corvane"), 22);
    titleLine->addWidget(title);
    titleLine->addStretch();
    // Filled first and placed last: the controls go into the title's line or under it, and which
    // of the two is known only once their full width can be measured.
    auto* controls = new QWidget;
    auto* h = row(controls, 6);

    auto* edit = new QToolButton;
    edit->setObjectName(QStringLiteral("overview-edit-layout"));
    edit->setIcon(editing_ ? symbolIcon(QStringLiteral("checkmark.circle"), kit::color(KitColor::accent, edit->palette()))
                           : symbolIcon(QStringLiteral("square.and.pencil"),
                                        kit::color(KitTint{KitColor::primary, 0.7}, edit->palette())));
    edit->setText(editing_ ? tr("Done") : tr("Edit layout"));
    // The words are shown beside the icon while editing, so that the way out is easy to see, and
    // also when the theme has no icon, where an icon-only button would be blank.
    edit->setToolButtonStyle(editing_ || edit->icon().isNull() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    edit->setToolTip(tr("Edit layout"));
    edit->setAccessibleName(editing_ ? tr("Done editing layout") : tr("Edit layout"));
    in_place::on(edit, &QToolButton::clicked, [this] { setEditingLayout(!editing_); });
    h->addWidget(edit);

    auto* sort = new QToolButton;
    sort->setObjectName(QStringLiteral("overview-sort-menu"));
    const auto current = model_->sort().order();
    // The order's own symbol: in the accent colour while the providers are
    // sorted, so the button reads as a setting in use and not as an alert.
    const bool sorted = current != ProviderSortOrder::defaultOrder;
    sort->setIcon(symbolIcon(q(provider_sort_order::systemImage(current)),
                             sorted ? kit::color(KitColor::accent, sort->palette())
                                    : kit::color(KitTint{KitColor::primary, 0.7}, sort->palette())));
    sort->setToolTip(tr("Sort by"));
    sort->setAccessibleName(tr("Sort by"));
    sort->setAccessibleDescription(q(provider_sort_order::label(current)));
    sort->setPopupMode(QToolButton::InstantPopup);
    if (sort->icon().isNull()) sort->setText(q(provider_sort_order::label(current)));
    auto* menu = new QMenu(sort);
    // A QActionGroup is exclusive by default, so one order at most carries the check mark.
    auto* group = new QActionGroup(menu);
    for (auto order : provider_sort_order::allCases()) {
        auto* action = menu->addAction(q(provider_sort_order::label(order)));
        action->setCheckable(true);
        action->setChecked(order == current);
        action->setData(QString::fromStdString(provider_sort_order::rawValue(order)));
        group->addAction(action);
        // Listens to triggered, which a user's choice sends and setChecked() does not; marking the
        // current order while the menu is built therefore writes nothing.
        in_place::on(action, &QAction::triggered, [this, order] {
            // The store writes only when the order changes.
            if (model_->sort().order() != order) model_->sort().setOrder(order);
        });
    }
    sort->setMenu(menu);
    h->addWidget(sort);

    auto* columns = new QWidget;
    columns->setObjectName(QStringLiteral("overview-columns"));
    columns->setAccessibleName(tr("Overview columns"));
    columns->setToolTip(tr("Overview column layout"));
    auto* ch = row(columns, 0);
    // Exclusive by default, so checking one option releases the other. As with the menu, clicked
    // is used because setChecked() does not send it, and building the row leaves the layout store
    // alone.
    auto* buttons = new QButtonGroup(columns);
    for (auto option : overview_layout_option::allCases()) {
        auto* b = new QPushButton(q(overview_layout_option::label(option)));
        b->setCheckable(true);
        b->setChecked(option == model_->layout().layoutOption());
        buttons->addButton(b);
        ch->addWidget(b);
        in_place::on(b, &QPushButton::clicked, [this, option] { model_->layout().setLayoutOption(option); });
    }
    kit::makeSegmented(buttons);
    h->addWidget(columns);

    auto* customize = smallButton("slider.horizontal.3", tr("Customize Overview"), tr("Customize"));
    customize->setObjectName(QStringLiteral("overview-customize"));
    // Here the delay is needed: opening the sheet straight from the click would run its event loop
    // inside this button's own signal.
    in_place::on(customize, &QToolButton::clicked, [this] { afterThisEvent([this] { openCustomize(); }); });
    h->addWidget(customize);
    v->addWidget(titleRow);
    // Measured while the column choice is still among the controls, so it is the width of the
    // one-line form in either case. Measured after the choice had moved out, it would be too small
    // and the header would switch back at the next resize. Title 90, spacing 6 and controls 300
    // need 396: a room of 380 stacks the header, while 396 exactly still fits on one line.
    headerWidth_ = title->sizeHint().width() + titleLine->spacing() + controls->sizeHint().width();
    headerStacked_ = headerRoom() < headerWidth_;
    if (headerStacked_) {
        // The column choice gets a line of its own under the other controls.
        h->removeWidget(columns);
        // With the columns taken out, the stretch keeps the remaining buttons together at the left
        // instead of letting them spread over the line.
        h->addStretch();
        v->addWidget(controls);
        auto* columnsLine = new QWidget;
        auto* cl = row(columnsLine, 0);
        cl->addWidget(columns);
        cl->addStretch();
        v->addWidget(columnsLine);
    } else {
        titleLine->addWidget(controls);
    }

    v->addWidget(label(tr("Track your AI limits across subscriptions, extra credits, and API spend."), TS::subheadline,
                       QFont::Normal, {KitColor::secondary, 1}, true));
    auto* insight = label(q(model_->insightText()), TS::body, QFont::DemiBold, {KitColor::primary, 1}, true);
    insight->setObjectName(QStringLiteral("overview-insight"));
    v->addWidget(insight);
    // A prompt open now is the keyring's news, before what the last refresh found.
    if (promptOpen_)
        v->addWidget(keyringLine(ProviderFailure::ofKeyring(KeychainVault::KeychainError::Reason::waitingForUnlock)));
    else if (const auto keyring = ProviderFailure::keyringProblem(model_->store().providers()))
        v->addWidget(keyringLine(*keyring));

    auto* status = new QWidget;
    auto* sh = row(status, 6);
    sh->addWidget(new today_kit::SymbolView("clock.arrow.circlepath", TS::caption2, {KitColor::accent, 1}));
    auto* refreshLine = label(model_->refreshStatusText(), TS::caption, QFont::Normal, {KitColor::secondary, 1});
    refreshLine->setObjectName(QStringLiteral("overview-refresh-status"));
    sh->addWidget(refreshLine);
    // Drawn only when the model has something to say here; otherwise the status line is the symbol
    // and the text alone.
    if (const auto notRefreshed = model_->notRefreshedPill()) {
        auto* pill = overview_kit::statusPill(*notRefreshed, StatusPillTone::orange);
        pill->setObjectName(QStringLiteral("overview-stale-pill"));
        sh->addWidget(pill);
    }
    sh->addStretch();
    v->addSpacing(2);
    v->addWidget(status);
    // Asked afresh at each drawing. The observer set up in the constructor redraws when the
    // failure state changes, which is how this line appears and goes away again.
    if (const auto stopped = recording_stopped::text()) {
        auto* line = label(QString::fromUtf8("\u26a0 ") + *stopped, TS::caption, QFont::Normal,
                           {KitColor::warning, 1}, true);
        line->setObjectName(QStringLiteral("overview-recording-stopped"));
        v->addWidget(line);
    }
    return w;
}

// What the keyring did, and the Retry that asks it again: every key-based
// figure waits for it.
QWidget* OverviewScreen::keyringLine(const ProviderFailure& problem) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("overview-keyring"));
    auto* h = row(line, 8);
    h->addWidget(new today_kit::SymbolView("exclamationmark.triangle", TS::caption, {KitColor::warning, 1}), 0,
                 Qt::AlignTop);
    auto* text = label(problem.text(), TS::caption, QFont::Normal, {KitColor::primary, 1}, true);
    text->setObjectName(QStringLiteral("overview-keyring-text"));
    h->addWidget(text, 1);
    auto* retry = new QPushButton(tr("Retry"));
    retry->setObjectName(QStringLiteral("overview-keyring-retry"));
    retry->setAccessibleName(tr("Retry"));
    // The description repeats the problem, so a screen reader that lands on the button also tells
    // what is to be retried.
    retry->setAccessibleDescription(problem.text());
    in_place::on(retry, &QPushButton::clicked, [this] {
        // Has to come before the refresh, so that the keyring is ready to be asked again when the
        // refresh wants its keys. Without a refresh service this is the whole effect of the
        // button.
        KeychainVault::askAgain();
        if (!services_.refresh) return;
        QPointer<OverviewScreen> self(this);
        // Runs when the refresh reports back, by which time the screen may be gone, hence the
        // guarded pointer. The probe then brings the key rows up to date, since keys that could
        // not be read before may be readable now.
        services_.refresh->run([self] {
            if (self) self->probeKeys();
        });
    });
    h->addWidget(retry, 0, Qt::AlignTop);
    return line;
}

QWidget* OverviewScreen::autostartBanner() {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* top = new QWidget;
    auto* h = row(top, 10);
    h->addWidget(new today_kit::SymbolView("power.circle", TS::body, {KitColor::accent, 1}), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(2);
    tv->addWidget(label(tr("Start Corvane automatically?"), TS::body, QFont::DemiBold, {KitColor::primary, 1}));
    tv->addWidget(label(tr("Corvane can launch automatically when you sign in to this computer, so it keeps tracking "
                           "your usage after a restart."),
                        TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    // Set only by a failed attempt to enable. The buttons stay below it, so the user can try again
    // or dismiss the banner.
    if (autostartMessage_) {
        auto* m = label(*autostartMessage_, TS::caption, QFont::Normal, {KitColor::systemOrange, 1}, true);
        m->setObjectName(QStringLiteral("overview-autostart-prompt-message"));
        tv->addWidget(m);
    }
    h->addWidget(texts, 1);
    v->addWidget(top);
    auto* actions = new QWidget;
    auto* ah = row(actions, 8);
    ah->addStretch();
    auto* notNow = new QPushButton(tr("Not now"));
    notNow->setObjectName(QStringLiteral("overview-autostart-prompt-dismiss"));
    in_place::on(notNow, &QPushButton::clicked, [this] {
        // Records the answer for AutostartPromptState::hasResponded(), which the constructor
        // consults; the member set next only takes the banner off the present screen.
        AutostartPromptState::markResponded();
        showingAutostart_ = false;
        scheduleRebuild();
    });
    auto* enable = new QPushButton(tr("Enable"));
    enable->setObjectName(QStringLiteral("overview-autostart-prompt-enable"));
    enable->setDefault(true);
    in_place::on(enable, &QPushButton::clicked, [this] {
        // setEnabled() gives back an optional that holds a value on failure, so an empty one means
        // success and the test is negated. A function given in Services replaces that call and
        // reports success directly as true.
        const bool ok = services_.enableAutostart ? services_.enableAutostart()
                                                  : !AutostartService::setEnabled(true).has_value();
        // Marked for a failure as well: trying counts as an answer. The banner with its message
        // stays up here because showingAutostart_ is still true, but a screen made later is told
        // that the user has responded.
        AutostartPromptState::markResponded();
        if (ok) {
            showingAutostart_ = false;
        } else {
            autostartMessage_ = tr("Corvane could not turn this on automatically. You can still enable it in "
                                   "Settings > Start at login.");
        }
        scheduleRebuild();
    });
    ah->addWidget(notNow);
    ah->addWidget(enable);
    v->addWidget(actions);
    return tintedFrame(body, {KitColor::accent, 0.12}, {KitColor::accent, 0.0}, 12, "overview-autostart-prompt-banner");
}

QWidget* OverviewScreen::emptyState() {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    auto* top = new QWidget;
    auto* h = row(top, 10);
    h->addWidget(new today_kit::SymbolView("link.badge.plus", TS::title3, {KitColor::accent, 1}));
    auto* texts = new QWidget;
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(2);
    tv->addWidget(label(tr("No providers connected"), TS::body, QFont::DemiBold, {KitColor::primary, 1}));
    tv->addWidget(label(tr("Connect a provider to start tracking limits and spend."), TS::caption, QFont::Normal,
                        {KitColor::secondary, 1}, true));
    h->addWidget(texts, 1);
    v->addWidget(top);
    auto* connectButton = new QPushButton(platform::Symbols::icon(QStringLiteral("plus.circle")), tr("Connect a provider"));
    connectButton->setObjectName(QStringLiteral("overview-connect-provider"));
    connectButton->setAccessibleName(connectButton->text());
    connectButton->setDefault(true);
    in_place::on(connectButton, &QPushButton::clicked, [this] {
        // Goes through the same route as the budget card. It may lead to this screen's removal, so
        // the function in Services has to put the switch off until the click is over.
        if (services_.selectSection) services_.selectSection(QStringLiteral("providers"));
    });
    v->addWidget(connectButton, 0, Qt::AlignLeft);
    return tintedFrame(body, {KitColor::primary, 0.0}, {KitColor::accent, 0.2}, 18, "overview-empty-state");
}

// Makes the content for one grid cell and returns it without a parent. Actions whose service is
// not set are left empty, so the section makers receive just what this screen can really do.
QWidget* OverviewScreen::sectionView(OverviewSection section) {
    const OpenProvider open = services_.openDetail;
    // Every action that may open a sheet runs after the click that asked for it.
    OverviewSectionActions actions{.open = open, .status = services_.vendorStatus, .keyPresence = &keyPresence_};
    // Copies the service function and the action into the queued call, which therefore needs
    // nothing from the section that was clicked, even if a redraw has removed it in the meantime.
    if (const auto& f = services_.openConnectSheet)
        actions.connect = [this, f](OverviewConnectAction a) { afterThisEvent([f, a] { f(a); }); };
    // Null survives the delay: it becomes an empty optional and is handed on as null again.
    // Otherwise the pointer given to the service refers to the copy inside the queued call and
    // holds only until that call returns.
    if (const auto& f = services_.editPrice)
        actions.editPrice = [this, f](const Provider* p) {
            // A copy: the list the pointer points into is rebuilt before the sheet opens.
            afterThisEvent([f, p = p ? std::optional<Provider>(*p) : std::nullopt] { f(p ? &*p : nullptr); });
        };
    // The provider is captured by value here and for pasteKey too, for the same reason as the
    // price action's copy.
    if (const auto& f = services_.signInForKey)
        actions.signInForKey = [this, f](const Provider& p) { afterThisEvent([f, p] { f(p); }); };
    if (const auto& f = services_.pasteKey)
        actions.pasteKey = [this, f](const Provider& p) { afterThisEvent([f, p] { f(p); }); };
    auto inCard = [](QWidget* content, const char* name) {
        auto* card = new CardChrome;
        card->setObjectName(QString::fromLatin1(name));
        card->setContent(content);
        return card;
    };
    switch (section) {
        case OverviewSection::subscriptionUsage:
            return inCard(makeSubscriptionSection(*model_, services_.hourlyUsage, actions),
                          "overview-section-subscriptionUsage");
        case OverviewSection::monthToDate: {
            auto* pair = new OverviewTilePair;
            pair->setObjectName(QStringLiteral("overview-section-monthToDate"));
            // The two tiles are hidden one by one, so the pair may hold two, one or none; whether
            // the section has a cell in the grid is decided in grid().
            const auto& hidden = model_->layout().hiddenTiles();
            if (!hidden.count(OverviewTile::spend)) pair->add(makeSpendTile(*model_));
            if (!hidden.count(OverviewTile::sync))
                pair->add(makeSyncTile(*model_, [this] {
                    // Tested at the click and not when the tile is made, so the tile gets a
                    // handler in either case and pressing it without a refresh service does
                    // nothing.
                    if (services_.refresh) services_.refresh->run();
                }));
            return pair;
        }
        case OverviewSection::budget: {
            auto* card = makeBudgetCard(model_->budgetCard(), [this] {
                if (services_.selectSection) services_.selectSection(QStringLiteral("settings"));
            });
            card->setObjectName(QStringLiteral("overview-section-budget"));
            return card;
        }
        case OverviewSection::extraCredits:
            return inCard(makeExtraCreditsSection(*model_, open), "overview-section-extraCredits");
        case OverviewSection::apiSpend:
            return inCard(makeApiSpendSection(*model_, actions), "overview-section-apiSpend");
    }
    // Reached only by a value that no case names. An empty widget is returned and not null,
    // because grid() places or wraps the result without testing it.
    return new QWidget;
}

// Fills the grid with the hero tile and then one cell for each section that OverviewGrid::cells
// lets through, in the order it returns them. In edit mode each section is wrapped together with a
// row of controls for moving and hiding it.
QWidget* OverviewScreen::grid() {
    const auto option = model_->layout().layoutOption();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("overview-grid"));
    // Another column option is another layout: the grid is made again.
    in_place::setKey(w, QStringLiteral("overview-grid-") + q(overview_layout_option::rawValue(option)));
    auto* g = new OverviewColumnsLayout(option, w);
    auto& layout = model_->layout();
    // Aligned, so a card is as tall as its content at the column's width.
    auto place = [g](QWidget* cell) { g->addWidget(cell, 0, Qt::AlignTop); };
    // The maker may return null, and then no cell is used. The hero tile is placed outside the
    // section loop, so it comes first, has no edit row and cannot be moved by the arrows.
    if (layout.isTileVisible(OverviewTile::heroGauge))
        if (auto* hero = makeHeroGaugeTile(*model_, services_.hourlyUsage, services_.openDetail)) place(hero);
    const OverviewGrid::Facts facts{model_->anyUsageData(), model_->budgetMonitoringOn(), model_->store().privacy(),
                                    layout.hiddenTiles()};
    // The edit flag goes in with the facts, because the choice of cells and their active and
    // dimmed marks belong to this call; the loop below only draws what it returns.
    const auto cells = OverviewGrid::cells(layout.order(), layout.hidden(), editing_, facts);
    for (const auto& cell : cells) {
        QWidget* view = sectionView(cell.section);
        if (!editing_) {
            place(view);
            continue;
        }
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("overview-edit-") + q(overview_section::rawValue(cell.section)));
        auto* hv = new QVBoxLayout(holder);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->setSpacing(6);
        auto* editRow = new QWidget;
        auto* eh = row(editRow, 8);
        // The title is known only at run time, so it is looked up in the "Overview" context by
        // name, where tr() would search this class's context. The string behind c_str() may be a
        // temporary; it lives until the end of the statement, which is long enough for the lookup.
        const QString title = QCoreApplication::translate("Overview", overview_section::displayTitle(cell.section).c_str());
        eh->addWidget(label(title, TS::caption, QFont::DemiBold, {KitColor::secondary, 1}));
        if (!cell.active) eh->addWidget(label(tr("\u00b7 inactive"), TS::caption2, QFont::Normal, {KitColor::secondary, 1}));
        eh->addStretch();
        // The handlers below capture this copy. cell refers into a local vector that no longer
        // exists when a click arrives.
        const auto section = cell.section;
        auto* up = smallButton("chevron.up", "Move " + title + " up", "Move " + title + " up");
        up->setObjectName(QStringLiteral("move-up"));
        // The steps are -1 towards the start and 1 towards the end. The same value is used for the
        // test and for the move, so the button is live just when the store says that step can be
        // made.
        up->setEnabled(layout.canMove(section, -1));
        // A move that cannot be made says why instead of doing nothing.
        if (!up->isEnabled()) {
            up->setToolTip(tr("%1 is already first").arg(title));
            up->setAccessibleDescription(up->toolTip());
        }
        // Only the store is written; no widget is moved here. The page follows when the layout's
        // change comes back through the model and leads to a new drawing.
        in_place::on(up, &QToolButton::clicked, [this, section] { model_->layout().move(section, -1); });
        auto* down = smallButton("chevron.down", "Move " + title + " down", "Move " + title + " down");
        down->setObjectName(QStringLiteral("move-down"));
        down->setEnabled(layout.canMove(section, 1));
        if (!down->isEnabled()) {
            down->setToolTip(tr("%1 is already last").arg(title));
            down->setAccessibleDescription(down->toolTip());
        }
        in_place::on(down, &QToolButton::clicked, [this, section] { model_->layout().move(section, 1); });
        // Taken from the layout and not from the cell's dimmed mark, since the button toggles the
        // user's own setting and must be named after that. A hidden section offers "Show" with the
        // crossed eye, a visible one "Hide".
        const bool isHidden = !layout.isVisible(section);
        auto* eye = smallButton(isHidden ? "eye.slash" : "eye", (isHidden ? "Show " : "Hide ") + title,
                                (isHidden ? "Show " : "Hide ") + title);
        eye->setObjectName(QStringLiteral("toggle-visibility"));
        in_place::on(eye, &QToolButton::clicked, [this, section] { model_->layout().toggleVisibility(section); });
        eh->addWidget(up);
        eh->addWidget(down);
        eh->addWidget(eye);
        hv->addWidget(editRow);
        if (cell.dimmed) {
            // setGraphicsEffect() hands the effect over to the view, so it goes with it. It is set
            // on the view and not on the holder, which keeps the edit row at full strength.
            auto* effect = new QGraphicsOpacityEffect(view);
            effect->setOpacity(0.35);
            view->setGraphicsEffect(effect);
        }
        // Only the edit row reacts in edit mode.
        hv->addWidget(new OverviewEditFrame(view));
        place(holder);
    }
    return w;
}

QWidget* OverviewScreen::footer() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("overview-footer"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* privacy = label(OverviewFigures::footerPrivacyLine(), TS::caption, QFont::Normal, {KitColor::secondary, 1}, true);
    privacy->setObjectName(QStringLiteral("overview-footer-privacy"));
    v->addWidget(privacy);
    // Version and identifier come in through Services, so the footer shows what the creator of the
    // screen passed and asks the application for neither.
    auto* version = label(OverviewFigures::footerBuildLine(services_.version, services_.bundleIdentifier), TS::caption2,
                          QFont::Normal, {KitColor::secondary, 1});
    version->setObjectName(QStringLiteral("overview-footer-version"));
    v->addWidget(version);
    return w;
}

void OverviewScreen::openCustomize() {
    OverviewCustomizeSheet sheet(model_->store().providers(), model_->layout(), this);
    // Registered before exec(), since that call returns only when the sheet has already been
    // closed.
    kit::returnFocusOnClose(&sheet, this);
    sheet.exec();
}

// Turns a key from the Today sections back into a provider. Slugs are brought to their canonical
// key before comparing, and a slug without one is compared as it is. Searches the store's own
// order, not the sorted one, and the first match wins if several slugs share a key. A key that
// matches nothing, such as that of a provider removed since the drawing, does nothing.
void OverviewScreen::openProviderByKey(const std::string& key) {
    for (const auto& p : model_->store().providers()) {
        const std::string k = CanonicalWindowIdentity::providerKey(p.slug).value_or(p.slug);
        if (k == key) {
            if (services_.openDetail) services_.openDetail(p);
            return;
        }
    }
}

}  // namespace corvane

namespace corvane {

namespace {
// Chooses once, when the screen is made, how a provider's details open: in a sheet over the page,
// or by a link to the provider when one of the three services the sheet needs is missing.
std::function<void(const Provider&)> overviewDetailPresenter(const ScreenServices& s, QWidget* parent,
                                                             std::function<void(CorvaneDeepLinkRoute)> route) {
    if (!s.hourlyUsage || !s.usageDays || !s.statsSelection)
        return [route](const Provider& p) { route(CorvaneDeepLinkRoute::provider(QString::fromStdString(p.slug), true)); };
    // The sheet opens over the Overview, which stays where the user was.
    ProviderDetailServices detail{s.hourlyUsage, s.usageDays, s.statsSelection};
    // Captures the store and not the number, so the sheet gets the interval in force when it asks.
    // Without a store the function stays empty.
    if (const ProviderStore* store = s.store) detail.refreshIntervalMinutes = [store] { return store->refreshIntervalMin(); };
    // The function returned below is copied, for one into the section actions. The shared pointer
    // gives all copies the same slot, so each finds a sheet opened through another. The QPointer
    // in it turns null by itself when the sheet is deleted.
    auto open = std::make_shared<QPointer<ProviderDetailSheet>>();
    return [detail, parent, open](const Provider& p) {
        // Closes the sheet still open before the next is made, so choosing a second provider
        // replaces the first one's details instead of stacking another sheet on top.
        if (*open) (*open)->close();
        *open = openProviderDetailSheet(p, detail, parent ? parent->window() : nullptr, parent);
    };
}
}  // namespace

QWidget* makeOverviewScreen(const ScreenServices& s, QWidget* parent) {
    // These four are dereferenced for the model below, so without any one of them there is no
    // screen and the caller has to expect null. The other services may be missing, and the parts
    // that use them do less.
    if (!s.store || !s.menuBar || !s.sortPreferences || !s.overviewLayout) return nullptr;
    auto* links = s.links;
    auto* router = s.router;
    // Deferred: switching sections deletes the screen that asked.
    auto route = [links, router](CorvaneDeepLinkRoute r) {
        if (!links) return;
        // The timer is bound to links and not to the screen: the switch still takes place if the
        // screen goes first, and is dropped if links does. The route is applied before the window
        // is shown, so the window comes up with the new section chosen.
        QTimer::singleShot(0, links, [links, router, r] {
            links->apply(r);
            if (router) router->showMainWindow(std::nullopt);
        });
    };
    // Designated initialisers have to follow the order in which the struct declares its members,
    // so a new entry belongs at its declared place and not simply at the end.
    OverviewScreen::Services services{
        .model = {.store = *s.store,
                  .layout = *s.overviewLayout,
                  .sort = *s.sortPreferences,
                  .menuBar = *s.menuBar,
                  .computerName = s.computerName,
                  .standardDefaults = CorvaneStorageContext::current().standardDefaults(),
                  .displayHostName = [](std::string_view n) { return sync::displayHostName(n); }},
        .refresh = s.refresh,
        .hourlyUsage = s.hourlyUsage,
        .usageDays = s.usageDays,
        .selectSection =
            [route](const QString& raw) {
                // Only "settings" is told apart; any other name leads to the providers section. A
                // further section therefore needs a case of its own here.
                route(CorvaneDeepLinkRoute::of(raw == QStringLiteral("settings") ? CorvaneDeepLinkRoute::Kind::settings
                                                                                 : CorvaneDeepLinkRoute::Kind::providers));
            },
        .openDetail = overviewDetailPresenter(s, parent, route),
        .openConnectSheet =
            [store = s.store, refresh = s.refresh, audit = s.privacyAudit, parent](OverviewConnectAction action) {
                if (!refresh) return;
                // The audit log is owned by the composition root and outlives every sheet.
                std::shared_ptr<ConnectionAuditRecorder> recorder(std::shared_ptr<void>(), audit);
                const ConnectSheetServices sheets = standardConnectSheetServices(*store, *refresh, recorder);
                // The sheet belongs to the top-level window, so it is modal over the whole window
                // and not over the screen alone, while the focus goes back to parent, which may be
                // null.
                QWidget* host = parent ? parent->window() : nullptr;
                std::unique_ptr<QDialog> sheet;
                switch (action) {
                    case OverviewConnectAction::connectClaudeAi: sheet = std::make_unique<ConnectClaudeAiSheet>(sheets, host); break;
                    case OverviewConnectAction::pasteClaudeAi: sheet = std::make_unique<PasteClaudeAiCookieSheet>(sheets, host); break;
                    case OverviewConnectAction::connectChatGpt: sheet = std::make_unique<ConnectChatGptSheet>(sheets, host); break;
                    case OverviewConnectAction::pasteChatGpt: sheet = std::make_unique<PasteChatGptTokenSheet>(sheets, host); break;
                }
                kit::returnFocusOnClose(sheet.get(), parent);
                sheet->exec();
            },
        .vendorStatus = s.vendorStatus,
        .editPrice =
            [store = s.store, parent](const Provider* p) {
                // An empty choice, which sectionView() passes on as null, ends here without a
                // sheet.
                if (!p) return;
                ProviderEditSheet sheet(*store, *p, false, parent ? parent->window() : nullptr);
                kit::returnFocusOnClose(&sheet, parent);
                sheet.exec();
            },
        .signInForKey =
            [store = s.store, refresh = s.refresh, audit = s.privacyAudit, parent](const Provider& p) {
                if (!refresh) return;
                // Built on an empty shared pointer, this one refers to the log without owning it:
                // its use count is 0, and destroying the last copy does not delete the log.
                std::shared_ptr<ConnectionAuditRecorder> recorder(std::shared_ptr<void>(), audit);
                const ConnectSheetServices common = standardConnectSheetServices(*store, *refresh, recorder);
                // The guided sheet is chosen by the API slug of the provider's connection route,
                // which need not be the provider's own slug.
                ConnectApiKeyGuidedSheet sheet(provider_connection::route(p).apiSlug, common,
                                               parent ? parent->window() : nullptr);
                kit::returnFocusOnClose(&sheet, parent);
                sheet.exec();
            },
        .pasteKey =
            [store = s.store, refresh = s.refresh, audit = s.privacyAudit, parent](const Provider& p) {
                if (!refresh) return;
                std::shared_ptr<ConnectionAuditRecorder> recorder(std::shared_ptr<void>(), audit);
                const ConnectSheetServices common = standardConnectSheetServices(*store, *refresh, recorder);
                PasteKeySheet sheet(p, standardKeySheetServices(common), parent ? parent->window() : nullptr);
                kit::returnFocusOnClose(&sheet, parent);
                sheet.exec();
            },
        .readSecret = [](const std::string& key) { return KeychainVault::read(key); },
        .keyringPromptOpen = s.keyringPrompt ? std::function<bool()>([w = s.keyringPrompt] { return w->open(); })
                                             : std::function<bool()>(),
        .followKeyringPrompt =
            [w = s.keyringPrompt](QObject* receiver, std::function<void()> changed) {
                // The receiver is the connection's context object, so Qt ends the connection when
                // the screen is destroyed and the callback may hold a bare this. Without a watch
                // nothing is connected; keyringPromptOpen is then empty as well, and the
                // constructor skips the whole matter.
                if (w) QObject::connect(w, &KeyringPromptWatch::openChanged, receiver, std::move(changed));
            },
        .makeLocalCard = [] { return new ClaudeCodeLocalCard; },
        .checksAutostartPrompt = true,
        .enableAutostart = {},
        .version = QCoreApplication::applicationVersion(),
        .bundleIdentifier = CorvaneStorageContext::bundleIdentifier(),
    };
    // The time passed here serves the first drawing. No clock was set above, so later ticks take
    // theirs from dateNow(), and the empty enableAutostart sends the banner's button to
    // AutostartService.
    return new OverviewScreen(std::move(services), dateNow(), parent);
}

}  // namespace corvane

#include "moc_OverviewScreen.cpp"
