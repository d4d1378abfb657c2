/*
 * Draws the providers as two sections, one per kind, and carries out what their rows and buttons
 * ask for. rebuild draws both from the store's providers, the probed keyring presence and the set
 * of open disabled groups, so a change to one of these is followed by a rebuild. Row actions carry
 * a provider's id, look the provider up again, then change the store or open a sheet through
 * present. When a connection sheet closes, the keyring is probed again and the result redraws the
 * rows. makeProvidersScreen supplies the sheet factories from the shell's services.
 */
#include "app/screens/providers/ProvidersScreen.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DeepLinks.h"
#include "app/UnofficialConnectorDisclosure.h"
#include "app/screens/providers/ProviderRowWidget.h"
#include "platform/qt/kit/symbols.h"
#include "shared/detail/DetailSheetModel.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/RoundedPanel.h"
#include "shared/store/ProviderStore.h"

namespace corvane {



namespace {

// Whole texts per kind, so a translation never has to glue a kind word in.
struct KindTexts {
    // kindTexts fills these by position, and all six are QString, so swapping two here without
    // swapping them there still compiles and puts the wrong text on a button.
    QString section, add, addHelp, empty, emptyAdd, custom;
};
// Goes through ProvidersScreen::tr although it is a free function, so the texts share the class's
// translation context. A kind other than api gets the subscription texts.
KindTexts kindTexts(ProviderKind k) {
    if (k == ProviderKind::api)
        return {ProvidersScreen::tr("API"),           ProvidersScreen::tr("Add API"),
                ProvidersScreen::tr("Add a custom API provider"), ProvidersScreen::tr("No API providers yet."),
                ProvidersScreen::tr("Add a API"),     ProvidersScreen::tr("Add custom API")};
    return {ProvidersScreen::tr("Subscription"), ProvidersScreen::tr("Add subscription"),
            ProvidersScreen::tr("Add a custom subscription provider"), ProvidersScreen::tr("No subscription providers yet."),
            ProvidersScreen::tr("Add a subscription"), ProvidersScreen::tr("Add custom subscription")};
}

// The colours are read from the parent's palette as the card is made; the card gets new ones when
// a later rebuild draws it again.
QFrame* card(QWidget* parent) {
    auto* f = new RoundedPanel(parent->palette().color(QPalette::Base), rowColor(RowColor::primary, parent, 0.08), 12,
                               parent);
    f->setObjectName(QStringLiteral("providerCard"));
    return f;
}

QFrame* divider(QWidget* parent) {
    auto* d = new QFrame(parent);
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.25)"));
    return d;
}

// The colour is baked into the pixmap, so the label does not follow a palette change by itself; it
// has to be drawn again.
QLabel* symbolLabel(const QString& name, const QColor& color, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(platform::Symbols::tintedIcon(name, color).pixmap(size, size));
    return l;
}

// Keeps the store's order, so two lists with the same slugs in another order compare unequal. In
// providersChanged that costs one extra look at the pending request and nothing more.
std::vector<std::string> slugsOf(const std::vector<Provider>& providers) {
    std::vector<std::string> slugs;
    slugs.reserve(providers.size());
    for (const auto& p : providers) slugs.push_back(p.slug);
    return slugs;
}

}  // namespace

// Any of the sheet factories may be empty; each is tested before it is called. slugs_ starts with
// the store's present slugs, so the first providersChanged compares against what was there at
// construction and not against an empty list.
ProvidersScreen::ProvidersScreen(ProviderStore& store, ProviderSheets sheets,
                                 provider_connection::SecretReader readSecret, CorvaneDeepLinkRouter* detailRequests,
                                 QWidget* parent)
    : QWidget(parent),
      store_(store),
      sheets_(std::move(sheets)),
      readSecret_(std::move(readSecret)),
      detailRequests_(detailRequests),
      slugs_(slugsOf(store.providers())) {
    setObjectName(QStringLiteral("providersScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    // Tab goes to the page's controls, which the area scrolls into view; the
    // area itself would be one more stop that shows nothing.
    kit::passTabThrough(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    auto* page = new QVBoxLayout(content_);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(18);
    auto* title = new QLabel(tr("Providers"), content_);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 2);
    tf.setBold(true);
    title->setFont(tf);
    auto* subtitle = new QLabel(tr("Subscriptions and paid APIs that contribute to your monthly AI spend."), content_);
    subtitle->setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(rowColor(RowColor::secondary, this))));
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(title);
    header->addWidget(subtitle);
    page->addLayout(header);
    // The sections get a host and layout of their own, so rebuild can place its draft at index 0
    // without counting the page's header. The stretch after the host keeps short content at the
    // top.
    auto* sectionsHost = new QWidget(content_);
    sections_ = new QVBoxLayout(sectionsHost);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(18);
    page->addWidget(sectionsHost);
    page->addStretch(1);
    scroll->setWidget(content_);
    outer->addWidget(scroll);
    connect(&store_, &ProviderStore::providersChanged, this, &ProvidersScreen::providersChanged);
    if (detailRequests_)
        connect(detailRequests_, &CorvaneDeepLinkRouter::providerDetailRequestChanged, this, [this] {
            // A request that arrives while the screen is hidden is left pending; showEvent takes
            // it up. Opening it here would put a sheet over a page the person is not looking at.
            if (isVisible()) resolveDetailRequest();
        });
    // Comes last, since it needs sections_ to exist. The page is complete before it is first
    // shown, with presence_ still unprobed until showEvent starts the first probe.
    rebuild();
}

// Returns a copy, so a caller can hand it to a sheet or back to the store while the store's own
// list changes. An id that is gone gives nullopt, which turns the row actions into no-ops.
std::optional<Provider> ProvidersScreen::current(const QUuid& id) const {
    for (const auto& p : store_.providers())
        if (p.id() == id) return p;
    return std::nullopt;
}

// Finds the widget by the key rowFor gave it, so both must write the id the same way, without
// braces. A provider in a closed disabled group has no row widget and gives nullptr, although the
// store still holds it.
ProviderRowWidget* ProvidersScreen::row(const QUuid& id) const {
    if (!shown_) return nullptr;
    const QString key = id.toString(QUuid::WithoutBraces);
    for (auto* r : shown_->findChildren<ProviderRowWidget*>())
        if (in_place::key(r) == key) return r;
    return nullptr;
}

// Each showing takes up a request that came in while hidden and probes the keyring again, so keys
// changed elsewhere are noticed when the person returns to the screen.
void ProvidersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resolveDetailRequest();
    refreshKeychainPresence();
}

void ProvidersScreen::providersChanged() {
    // Runs before the slug test, because rows show more than the slug: a new price or a
    // switched-off provider leaves the slugs alike and still has to be drawn.
    rebuild();
    // Only a change of the slugs can make a pending request findable.
    auto slugs = slugsOf(store_.providers());
    if (slugs == slugs_) return;
    slugs_ = std::move(slugs);
    if (isVisible()) resolveDetailRequest();
}

// Runs on each occasion that could make a request answerable: the screen is shown, the request
// changes while it is visible, or the slugs change. Without a detail factory the request is
// neither opened nor consumed.
void ProvidersScreen::resolveDetailRequest() {
    if (!detailRequests_ || !sheets_.detail) return;
    const auto request = detailRequests_->providerDetailRequest();
    if (!request) return;
    // Held in a local because match points into this list; searching a temporary would leave the
    // pointer dangling by the time showDetail reads it.
    const auto providers = store_.providers();
    const Provider* match = provider_detail::providerForRequest(providers, request->slug);
    // Stays pending until a provider with that slug exists.
    if (!match) return;
    showDetail(*match);
    // Consumed by id and only after the sheet was asked for, so a request without a matching
    // provider stays with the router for the next attempt.
    detailRequests_->consumeProviderDetailRequest(request->id);
}

void ProvidersScreen::openProviderDetail(const QUuid& id) {
    if (!sheets_.detail) return connectProvider(id);
    if (const auto provider = current(id)) showDetail(*provider);
}

// Closing comes before the new id is stored. close emits finished at once, and the old sheet's
// handler, finding itself still in detailSheet_, clears selectedProviderDetail_; stored earlier,
// the new id would be wiped by the sheet it replaces.
void ProvidersScreen::showDetail(const Provider& provider) {
    // A newer request replaces the sheet of an earlier one.
    if (detailSheet_) detailSheet_->close();
    selectedProviderDetail_ = provider.id();
    QDialog* sheet = sheets_.detail(provider, this);
    detailSheet_ = sheet;
    present(sheet, [this, sheet] {
        // The comparison keeps a sheet that has already been replaced from clearing the selection
        // that belongs to its successor.
        if (detailSheet_ == sheet) selectedProviderDetail_.reset();
    });
}

// Accounts to probe are taken from the store now, the answer comes later. Until then rows keep
// showing the previous presence. Without a secret reader nothing is probed and presence_ stays as
// it was.
void ProvidersScreen::refreshKeychainPresence() {
    if (!readSecret_) return;
    QPointer<ProvidersScreen> self(this);
    provider_connection::probeOffMain(provider_connection::probeAccounts(store_.providers()), readSecret_,
                                      [self](provider_connection::Presence p) {
                                          // The screen can be destroyed while the probe runs; the
                                          // QPointer is null then and the answer is dropped.
                                          if (!self) return;
                                          self->presence_ = std::move(p);
                                          // presence_ is set before the redraw, since rowFor reads
                                          // it, and the signal follows both, so a listener finds
                                          // new rows as well as the new presence.
                                          self->rebuild();
                                          emit self->presenceRefreshed();
                                      });
}

// The probe waits for the retry to end; probing straight away would read the keyring before it had
// been asked again. The QPointer covers a screen closed in the meantime.
void ProvidersScreen::retryKeyring() {
    if (!sheets_.retryKeyring) return;
    QPointer<ProvidersScreen> self(this);
    sheets_.retryKeyring([self] {
        if (self) self->refreshKeychainPresence();
    });
}

// Reads the store, presence_ and expandedDisabledKinds_ through buildSection, so a caller updates
// these first. It draws both sections even if one kind changed; in_place::show then applies the
// draft to shown_.
void ProvidersScreen::rebuild() {
    // Drawn afresh and laid over what is shown: a row or button keeps the
    // focus and Tab keeps the reading order while rows come, go or change.
    auto* draft = new QWidget;
    draft->setObjectName(QStringLiteral("providersSections"));
    auto* column = new QVBoxLayout(draft);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // Subscriptions come first. The order of these two calls is the order on the page, and so the
    // one in which Tab reaches the sections.
    column->addWidget(buildSection(ProviderKind::subscription));
    column->addWidget(buildSection(ProviderKind::api));
    in_place::show(shown_, sections_, 0, draft);
}

// Makes one section: a heading with an add button, then either the empty card or the card of rows,
// the disabled group and the custom button. The widget has no parent yet; the layout in rebuild
// adopts it.
QWidget* ProvidersScreen::buildSection(ProviderKind kind) {
    // Both parts keep the store's order. The heading counts them together while the group counts
    // its own: with 3 enabled and 2 disabled providers it reads "Subscription (5)" above "Disabled
    // (2)".
    std::vector<Provider> all, enabled, disabled;
    for (const auto& p : store_.providers())
        if (p.kind == kind) {
            all.push_back(p);
            (provider_row::looksSwitchedOff(p) ? disabled : enabled).push_back(p);
        }
    const QString kindKey = kind == ProviderKind::api ? QStringLiteral("api") : QStringLiteral("subscription");
    auto* section = new QWidget;
    section->setObjectName(kindKey + QStringLiteral("Section"));
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->addWidget(symbolLabel(provider_row::kindSymbol(kind), rowColor(RowColor::secondary, this), 16, section));
    const KindTexts texts = kindTexts(kind);
    QString title = texts.section;
    if (!all.empty()) title += QStringLiteral(" (%1)").arg(all.size());
    auto* titleLabel = new QLabel(title, section);
    titleLabel->setObjectName(kind == ProviderKind::api ? QStringLiteral("apiTitle") : QStringLiteral("subscriptionTitle"));
    QFont hf = titleLabel->font();
    hf.setBold(true);
    titleLabel->setFont(hf);
    head->addWidget(titleLabel);
    head->addStretch(1);
    auto* add = new QPushButton(platform::Symbols::tintedIcon(QStringLiteral("plus.circle"), Qt::white),
                                texts.add, section);
    add->setToolTip(texts.addHelp);
    add->setAccessibleName(texts.add);
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 3px 10px; font-weight: 600; }")
                           .arg(kit::styleSheetColor(rowColor(RowColor::accent, this))));
    in_place::on(add, &QPushButton::clicked, [this, kind] { addProvider(kind); });
    head->addWidget(add);
    v->addLayout(head);

    // An empty section returns early, without the custom button below the card; the button in the
    // heading and the one in this card already lead to the same addProvider call.
    if (all.empty()) {
        auto* empty = card(section);
        auto* h = new QHBoxLayout(empty);
        h->setContentsMargins(14, 10, 14, 10);
        h->addWidget(symbolLabel(QStringLiteral("info.circle"), rowColor(RowColor::secondary, this), 14, empty));
        auto* text = new QLabel(texts.empty, empty);
        text->setObjectName(QStringLiteral("emptyText"));
        text->setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(rowColor(RowColor::secondary, this))));
        h->addWidget(text);
        h->addStretch(1);
        auto* button = new QPushButton(texts.emptyAdd, empty);
        button->setObjectName(QStringLiteral("emptyAddButton"));
        button->setAccessibleName(button->text());
        in_place::on(button, &QPushButton::clicked, [this, kind] { addProvider(kind); });
        h->addWidget(button);
        v->addWidget(empty);
        return section;
    }

    auto* box = card(section);
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Used for enabled and disabled rows alike, so they differ only in where they are placed. The
    // row takes a copy of the provider for display, while its actions keep just the id.
    auto rowFor = [this](const Provider& p, QWidget* parent) {
        RowInputs in{p};
        in.hasStoredKey = provider_connection::hasStoredKey(p, presence_);
        in.keyringProblem = provider_connection::keyringProblem(p, presence_);
        in.connectionState = provider_connection::connectionState(p, presence_);
        in.controls = {true, true, true, true, true};
        const QUuid id = p.id();
        // Fixed when the row is drawn, so the button does what its drawn state offers:
        // keyringRetry asks the keyring again, any other state goes to connectProvider. A new
        // presence redraws the row and with it this choice.
        const bool retry = in.connectionState == ProviderConnectionState::keyringRetry;
        ProviderRowActions actions{[this, id] { openProviderDetail(id); }, [this, id] { editProvider(id); },
                                   [this, id, retry] { retry ? retryKeyring() : connectProvider(id); },
                                   [this, id] { toggleProvider(id); }, [this, id] { deleteProvider(id); }};
        auto* row = new ProviderRowWidget(std::move(in), std::move(actions), parent);
        // The id is the row's identity across redraws, and row looks it up by this key. It stays
        // the same when the provider's other fields change or its place in the list moves.
        in_place::setKey(row, id.toString(QUuid::WithoutBraces));
        return row;
    };
    // Dividers go between rows, so 3 enabled rows get 2. The group below adds one more above
    // itself, but only if there are enabled rows to part it from; a section with nothing but
    // disabled providers starts without a line.
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        if (i > 0) list->addWidget(divider(box));
        list->addWidget(rowFor(enabled[i], box));
    }
    if (!disabled.empty()) {
        if (!enabled.empty()) list->addWidget(divider(box));
        auto* group = new QWidget(box);
        auto* g = new QVBoxLayout(group);
        g->setContentsMargins(14, 9, 14, 9);
        // The disclosure's own chevron, then its label: the switched-off eye
        // and the count, in the secondary colour.
        const QColor secondary = rowColor(RowColor::secondary, this);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(2);
        auto* chevron = new QToolButton(group);
        chevron->setObjectName(QStringLiteral("disabledGroupChevron"));
        chevron->setAutoRaise(true);
        // Out of the Tab order, so the disclosure is a single stop: the toggle beside it does the
        // same thing.
        chevron->setFocusPolicy(Qt::NoFocus);
        chevron->setIconSize(QSize(10, 10));
        chevron->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        // The arrow is the toggle's, for the mouse; keyboard and screen reader use the toggle.
        kit::setAccessibleFace(chevron, {.hidden = true});
        auto* toggle = new QToolButton(group);
        toggle->setObjectName(kind == ProviderKind::api ? QStringLiteral("apiDisabledGroup")
                                                        : QStringLiteral("subscriptionDisabledGroup"));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setAutoRaise(true);
        toggle->setCheckable(true);
        // A disclosure, not a push button: no pressed face while open.
        toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                                  .arg(kit::styleSheetColor(secondary)));
        QFont labelFont = toggle->font();
        labelFont.setWeight(QFont::DemiBold);
        toggle->setFont(labelFont);
        // The icon follows the label's font: a font height of 16 gives an eye of 14 by 14.
        // labelFont is measured and not the toggle's default font, because the heavier weight is
        // the one drawn.
        const QSize eye(QFontMetrics(labelFont).height() - 2, QFontMetrics(labelFont).height() - 2);
        toggle->setIconSize(eye);
        toggle->setIcon(platform::Symbols::tintedIcon(QStringLiteral("eye.slash"), secondary, eye));
        // The widget's checked state is only a picture of this set. A redraw caused by the store
        // or a probe therefore leaves an opened group open.
        const bool open = expandedDisabledKinds_.count(kind) > 0;
        toggle->setChecked(open);
        chevron->setIcon(platform::Symbols::tintedIcon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                                       secondary, QSize(10, 10)));
        toggle->setText(tr("Disabled (%1)").arg(disabled.size()));
        // Both sections can hold a group reading "Disabled (2)". The spoken name adds the section,
        // as in "Disabled (2), API", so a screen reader can tell them apart.
        toggle->setAccessibleName(tr("Disabled (%1), %2").arg(disabled.size()).arg(texts.section));
        // The target state comes from the value drawn: a closed group has open false, so the click
        // passes true, the kind enters the set and the redraw shows the rows with the chevron
        // pointing down.
        in_place::on(chevron, &QToolButton::clicked, [this, kind, open] { setDisabledGroupOpen(kind, !open); });
        header->addWidget(chevron);
        header->addWidget(toggle);
        header->addStretch(1);
        g->addLayout(header);
        auto* inner = new QWidget(group);
        auto* il = new QVBoxLayout(inner);
        il->setContentsMargins(0, 0, 0, 0);
        il->setSpacing(0);
        // A closed group holds no rows: opening it draws again, and rows no
        // one sees would keep their widgets and styles all the while.
        if (open)
            for (std::size_t i = 0; i < disabled.size(); ++i) {
                if (i > 0) il->addWidget(divider(inner));
                il->addWidget(rowFor(disabled[i], inner));
            }
        // A hidden widget takes no room in a layout, so a closed group is as tall as its header,
        // with no spacing left for the missing rows.
        inner->setVisible(open);
        g->addWidget(inner);
        // Attached after setChecked(open) above, so drawing an open group does not itself count as
        // a toggle; calling setDisabledGroupOpen from there would start a rebuild inside a
        // rebuild.
        in_place::on(toggle, &QToolButton::toggled, [this, kind](bool on) { setDisabledGroupOpen(kind, on); });
        list->addWidget(group);
    }
    v->addWidget(box);

    auto* custom = new QPushButton(platform::Symbols::tintedIcon(QStringLiteral("plus.circle"), rowColor(RowColor::secondary, this)),
                                   texts.custom, section);
    custom->setFlat(true);
    custom->setToolTip(tr("Power-user custom provider"));
    custom->setAccessibleName(custom->text());
    custom->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 8px 12px; border: none; }")
                              .arg(kit::styleSheetColor(rowColor(RowColor::secondary, this))));
    in_place::on(custom, &QPushButton::clicked, [this, kind] { addProvider(kind); });
    v->addWidget(custom);
    return section;
}

// The screen draws the group from this state, and at once: the disclosure
// the person used is kept.
void ProvidersScreen::setDisabledGroupOpen(ProviderKind kind, bool open) {
    // Inserting a kind that is present or erasing one that is absent changes nothing, so a
    // repeated call with the same value only costs a redraw. Each kind has its own entry, and the
    // other section's group keeps its state.
    if (open)
        expandedDisabledKinds_.insert(kind);
    else
        expandedDisabledKinds_.erase(kind);
    rebuild();
}

// The one way sheets get on screen here. open returns at once, so work that depends on the sheet
// being over belongs in `closed`, which runs after accept and reject alike. A null sheet is
// ignored, and `closed` does not run then.
void ProvidersScreen::present(QDialog* sheet, std::function<void()> closed) {
    if (!sheet) return;
    presented_ = sheet;
    // The dialog deletes itself on closing, so callers do not delete it and must not keep a plain
    // pointer to it beyond finished.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet, closed = std::move(closed)] {
        // Cleared on finished, before the deferred delete, so presentedSheet does not hand out a
        // dead dialog. The test leaves the pointer alone if another sheet has been presented
        // since.
        if (presented_ == sheet) presented_ = nullptr;
        if (closed) closed();
    });
    kit::returnFocusOnClose(sheet, this);
    sheet->open();
}

void ProvidersScreen::unavailable(const QString& what) {
    auto* box = new QMessageBox(QMessageBox::Information, tr("Not available"),
                                tr("%1 is not available in this build yet.").arg(what), QMessageBox::Ok, this);
    present(box);
}

// Picks the sheet by the provider's route. The claudeAi, chatGpt and apiKey sheets share a
// pattern: without a factory a short message appears, otherwise the sheet opens and its closing
// starts a new keyring probe, whether the person connected or cancelled.
void ProvidersScreen::connectProvider(const QUuid& id) {
    const auto provider = current(id);
    if (!provider) return;
    using K = provider_connection::Route::Kind;
    const auto route = provider_connection::route(*provider);
    switch (route.kind) {
    case K::comingSoon: {
        // A beta subscription signs in through its web-view sheet, which
        // itself shows the coming-soon panel while there is no connector.
        if (sheets_.betaWebView && provider->isBeta &&
            UnofficialConnectorDisclosure::kindForProviderSlug(QString::fromStdString(provider->slug)) ==
                UnofficialConnectorKind::betaWebViewCookie) {
            present(sheets_.betaWebView(provider->slug, this));
            break;
        }
        auto* box = new QMessageBox(QMessageBox::NoIcon, tr("Coming soon"),
                                    tr("This connector is planned for a future update. You can keep the provider "
                                       "listed, but live usage is not available yet."),
                                    QMessageBox::NoButton, this);
        box->addButton(tr("OK"), QMessageBox::RejectRole)->setAccessibleName(tr("OK"));
        present(box);
        break;
    }
    case K::claudeAi:
        if (!sheets_.claudeAi) return unavailable(tr("The Claude.ai connection"));
        present(sheets_.claudeAi(this), [this] {
            ++claudeAiCookieEpoch_;
            refreshKeychainPresence();
        });
        break;
    case K::chatGpt:
        if (!sheets_.chatGpt) return unavailable(tr("The ChatGPT connection"));
        present(sheets_.chatGpt(this), [this] {
            ++chatGptTokenEpoch_;
            refreshKeychainPresence();
        });
        break;
    case K::apiKey:
        if (!sheets_.apiKey) return unavailable(tr("The API key connection"));
        // The sheet stores the key itself; the row follows once it closes.
        present(sheets_.apiKey(route.apiSlug, this), [this] { refreshKeychainPresence(); });
        break;
    }
}

// Hands the sheet a copy with isNew false. A provider that vanished after the row was drawn opens
// nothing.
void ProvidersScreen::editProvider(const QUuid& id) {
    const auto provider = current(id);
    if (!provider || !sheets_.edit) return;
    present(sheets_.edit(*provider, false, this));
}

// The new Provider exists only as the sheet's starting value; closing the sheet without saving
// leaves nothing for this screen to undo.
void ProvidersScreen::addProvider(ProviderKind kind) {
    if (!sheets_.edit) return;
    ProviderInit init;
    init.kind = kind;
    init.monthlyPriceSource = MonthlyPriceSource::unknown;
    // A subscription starts at a price of 0.0 with the source marked unknown. An API provider
    // keeps the price ProviderInit starts with.
    if (kind == ProviderKind::subscription) init.monthlyPriceUSD = 0.0;
    present(sheets_.edit(Provider(init), true, this));
}

// Does not redraw: the row moves between the list and the disabled group when the store signals
// providersChanged. Deleting works the same way.
void ProvidersScreen::toggleProvider(const QUuid& id) {
    if (const auto provider = current(id)) store_.toggle(*provider);
}

void ProvidersScreen::deleteProvider(const QUuid& id) {
    if (const auto provider = current(id)) store_.remove(*provider);
}

}  // namespace corvane

// ---- the screen as the program builds it ----

#include "app/screens/providers/ProviderEditSheet.h"
#include "app/screens/providers/connect/ConnectChatGptSheet.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/screens/providers/connect/ConnectSubscriptionWebViewSheet.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/connect/StandardConnectSheets.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/services/ShellServices.h"
#include "shared/privacy/PrivacyAuditLog.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

// Wires the screen to the running program. Without a store or a refresh service there is no screen
// and the caller gets nullptr. The factories below keep references or pointers to these services,
// so the services have to outlive the screen.
QWidget* makeProvidersScreen(const ScreenServices& services, QWidget* parent) {
    if (!services.store || !services.refresh) return nullptr;
    ProviderStore& store = *services.store;
    // The composition root owns the audit log and outlives every screen, so
    // the sheets hold it without owning it.
    std::shared_ptr<ConnectionAuditRecorder> audit =
        services.privacyAudit ? std::shared_ptr<ConnectionAuditRecorder>(std::shared_ptr<void>{}, services.privacyAudit)
                              : noConnectionAudit();
    // One set of services shared by the four connect factories. The lambdas hold it by shared_ptr,
    // so it lives as long as the screen's copy of them, well past the return from this function.
    auto common = std::make_shared<ConnectSheetServices>(standardConnectSheetServices(store, *services.refresh, audit));
    ProviderSheets sheets;
    sheets.chatGpt = [common](QWidget* p) -> QDialog* { return new ConnectChatGptSheet(*common, p); };
    sheets.claudeAi = [common](QWidget* p) -> QDialog* { return new ConnectClaudeAiSheet(*common, p); };
    sheets.apiKey = [common](const std::string& slug, QWidget* p) -> QDialog* {
        return new ConnectApiKeyGuidedSheet(slug, *common, p);
    };
    sheets.betaWebView = [common](const std::string& slug, QWidget* p) -> QDialog* {
        return new ConnectSubscriptionWebViewSheet(QString::fromStdString(slug), *common, p);
    };
    sheets.edit = [&store](const Provider& provider, bool isNew, QWidget* p) -> QDialog* {
        return new ProviderEditSheet(store, provider, isNew, p);
    };
    // Needs all three usage services. With one missing the detail factory stays empty, and
    // openProviderDetail then connects the provider instead.
    if (services.hourlyUsage && services.usageDays && services.statsSelection) {
        ProviderDetailServices detail{services.hourlyUsage, services.usageDays, services.statsSelection,
                                      [&store] { return store.refreshIntervalMin(); }};
        sheets.detail = [detail](const Provider& provider, QWidget* p) -> QDialog* {
            return new ProviderDetailSheet(provider, detail, std::nullopt, p);
        };
    }
    // askAgain goes first, so that the refresh started next puts the question to the keyring
    // again. `done` is handed on to the refresh and leads back to retryKeyring's new probe.
    sheets.retryKeyring = [refresh = services.refresh](std::function<void()> done) {
        KeychainVault::askAgain();
        refresh->run(std::move(done));
    };
    auto* screen = new ProvidersScreen(store, std::move(sheets),
                                       [](const std::string& key) { return KeychainVault::read(key); },
                                       services.links, parent);
    return screen;
}

}  // namespace corvane

#include "moc_ProvidersScreen.cpp"
