/*
 * Builds two dialogs for connecting a provider with an API key, and the service bundles they run
 * on. The guided sheet shows a key page in a built-in or an external browser while a clipboard
 * watcher feeds its model; the paste sheet has a single key field. In both, widgets pass input to
 * the model, and the model's changed signal leads to render(), which sets the widgets from the
 * model again. So state belongs in the models, and a render must be harmless when repeated. In the
 * guided sheet, the clipboard watcher runs only between show and hide, and the web view is created
 * only once the sheet is visible.
 */
#include "app/screens/providers/KeySheets.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/onboarding/BetaFeedbackBar.h"
#include "app/refresh/FailureTexts.h"
#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/webview/EmbeddedBrowser.h"
#include "platform/qt/kit/symbols.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/model/ProviderFailure.h"
#include "shared/settings/DiagnosticsSettings.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
using Color = ConnectTint::Color;
// These helpers are used outside member functions as well, so the translation context is spelled
// out. It has to stay equal to the context the strings are filed under, or the lookup falls back
// to the source text.
QString tg(const char* s) { return QCoreApplication::translate("ConnectApiKeyGuidedSheet", s); }
QString tp(const char* s) { return QCoreApplication::translate("PasteKeySheet", s); }

// Scales the point size of the label's own font, so headings follow the application font. The text
// is plain, so a provider name with markup characters in it is shown literally.
QLabel* heading(const QString& text, QWidget* parent, double scale = 1.0) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}
}  // namespace

KeySheetServices::FailureText keySheetFailureText() {
    // The sheet says what the Providers screen will say of the same failure.
    return [](const std::string& kind, const std::string& name, const std::optional<std::string>& detail) {
        return ProviderFailure::of(refresh::errorMessage(kind, name, detail)).text().toStdString();
    };
}

// Adapts the services shared by the connect sheets to the smaller set the key models need. Nothing
// is called here; the lambdas run when a model uses them.
KeySheetServices standardKeySheetServices(const ConnectSheetServices& common) {
    KeySheetServices s;
    s.credentials = common.credentials;
    s.testKey = [](const std::string& slug, const std::string& key) { return testApiKeyConnection(slug, key); };
    s.readSecret = [](const std::string& key) { return KeychainVault::read(key); };
    // The pointer is copied out so that the lambda doesn't hold a reference to `common`, which may
    // be gone by the time it runs. The store itself isn't owned and must outlive these services.
    // With a null store the provider list is empty.
    ProviderStore* store = common.store;
    s.providers = [store] { return store ? store->providers() : std::vector<Provider>{}; };
    s.refresh = common.refresh;
    s.failureText = keySheetFailureText();
    s.delayedCall = common.delayedCall;
    s.openBrowser = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    return s;
}

// Carries what only the guided sheet's widgets use, apart from the model's services. The feedback
// address is read once, here, so a later change of that setting doesn't reach an open sheet.
// openUrl keeps its default.
GuidedSheetViews standardGuidedSheetViews(const ConnectSheetServices& common) {
    GuidedSheetViews v;
    v.makeHowToPanel = common.makeHowToPanel;
    v.webView = common.webView;
    v.webProfilePath = common.webProfilePath;
    v.audit = common.audit;
    v.feedbackAddress = DiagnosticsSettings::feedbackAddress();
    return v;
}

ConnectApiKeyGuidedSheet::ConnectApiKeyGuidedSheet(std::string providerSlug, const ConnectSheetServices& common,
                                                   QWidget* parent)
    : ConnectApiKeyGuidedSheet(std::move(providerSlug), standardKeySheetServices(common), common.clipboard,
                               CorvaneStorageContext::current().standardDefaults(), parent,
                               standardGuidedSheetViews(common)) {}

// Builds all widgets once, both browser forms included, and leaves it to render() to choose what
// shows. The clipboard source must not be null, as it is dereferenced for the watcher. The watcher
// is created here but started by showEvent(), and the closing render() creates no web view because
// the sheet isn't visible yet.
ConnectApiKeyGuidedSheet::ConnectApiKeyGuidedSheet(std::string providerSlug, KeySheetServices services,
                                                   std::shared_ptr<platform::ClipboardSource> clipboard,
                                                   platform::UserDefaults defaults, QWidget* parent,
                                                   GuidedSheetViews views)
    : QDialog(parent),
      clipboard_(std::move(clipboard)),
      model_(std::make_unique<ConnectApiKeyGuidedModel>(std::move(providerSlug), std::move(services),
                                                        std::move(defaults))),
      views_(std::move(views)) {
    setObjectName(QStringLiteral("connectApiKeyGuidedSheet"));
    setWindowModality(Qt::WindowModal);
    const QString title = tg("Connect %1").arg(model_->accountName());
    setWindowTitle(title);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const QColor control = palette().color(QPalette::Base);

    auto* titleBar = new QWidget(this);
    titleBar->setFixedHeight(48);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(16, 0, 16, 0);
    auto* titleLabel = heading(QString(), titleBar);
    // One line, cut at its end when too long.
    titleLabel->setMinimumWidth(1);
    // The label is made empty first so that its metrics are those of the bold font the title will
    // use. The cut is made once, at 520 px, and isn't redone when the sheet is resized; the full
    // title stays in the window title and in the heading below.
    titleLabel->setText(titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, 520));
    titleRow->addWidget(titleLabel, 1);
    // The sheet's one way out besides Escape: "Close", "Done" once a key is saved.
    close_ = new QPushButton(titleBar);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setIcon(platform::Symbols::tintedIcon(QStringLiteral("xmark.circle"), palette().color(QPalette::ButtonText)));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Return. Switching that off here and on the other buttons keeps save_ as the
    // default button.
    close_->setAutoDefault(false);
    close_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The dialog's result tells the caller whether a key was saved. The state is read at the
    // click, in step with the title that render() gives the button.
    connect(close_, &QPushButton::clicked, this, [this] { model_->didSave() ? accept() : reject(); });
    titleRow->addWidget(close_);
    connect_ui::fill(titleBar, control);
    root->addWidget(titleBar);
    root->addWidget(connect_ui::divider(this));

    // Everything under the title bar scrolls when it is taller than the sheet,
    // so wrapped lines keep their height (the how-to and the technical
    // details open below the fold rather than squeezing their lines).
    scroll_ = new QScrollArea(this);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(scroll_);
    scroll_->setObjectName(QStringLiteral("sheetBody"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so lines wrap instead of running off to the side, where
    // no scroll bar would reach them. contentHeight() counts on this when it measures at that
    // width.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bodyWidget = new QWidget(scroll_);
    auto* body = new QVBoxLayout(bodyWidget);
    body->setContentsMargins(18, 12, 18, 14);
    body->setSpacing(10);
    auto* introRow = new QHBoxLayout;
    auto* introColumn = new QVBoxLayout;
    introColumn->setSpacing(4);
    introColumn->addWidget(heading(title, this, 1.6));
    intro_ = connect_ui::text(QString(), this, false, true);
    intro_->setWordWrap(true);
    introColumn->addWidget(intro_);
    if (model_->showsAnthropicNote()) {
        auto* note = connect_ui::text(tg("Corvane needs an Admin API key (Organization → Admin role). Regular keys from "
                                         "/settings/keys won't return cost data."),
                                      this, true);
        connect_ui::setTextColor(note, connect_ui::color({Color::orange}, this));
        note->setWordWrap(true);
        introColumn->addWidget(note);
    }
    introRow->addLayout(introColumn, 1);
    body->addLayout(introRow);

    const QString normalized = QString::fromStdString(model_->normalizedSlug());
    // Both an unset factory and one that returns null leave the sheet without a how-to panel.
    if (views_.makeHowToPanel) howTo_ = views_.makeHowToPanel(normalized, this);
    if (howTo_) body->addWidget(howTo_);
    // Whether there is a bar is decided once, at construction. The snapshot may be empty on a
    // later call, hence the fallback to a blank one. The lambda holds a bare pointer to the model,
    // so it may be called only while the sheet still owns that model.
    if (model_->feedbackSnapshot()) {
        // Rebuilt from the model on every action, so the report carries the
        // save's latest error and whether the key is stored.
        auto snapshot = [model = model_.get()] {
            const auto s = model->feedbackSnapshot().value_or(ConnectApiKeyGuidedModel::FeedbackSnapshot{});
            QStringList expected;
            for (const auto& n : s.expectedSecretNames) expected << QString::fromStdString(n);
            QSet<QString> detected;
            for (const auto& n : s.detectedSecretNames) detected.insert(QString::fromStdString(n));
            std::optional<QString> error;
            if (s.lastErrorMessage) error = QString::fromStdString(*s.lastErrorMessage);
            return ProviderFeedback::ConnectionSnapshot(
                QString::fromStdString(s.providerSlug), QString::fromStdString(s.providerDisplayName),
                QString::fromStdString(s.kindLabel), s.betaReason, expected, detected, error);
        };
        feedback_ = new BetaFeedbackBar(snapshot, {.feedbackAddress = views_.feedbackAddress, .openUrl = views_.openUrl},
                                        this);
        body->addWidget(feedback_);
    }
    buildBrowserArea(body);
    buildKeyPanel(body);
    // Spare height goes to one widget at a time: the embedded area and this empty one both have
    // stretch 1, and updateBrowser() shows exactly one of them.
    tail_ = new QWidget(this);
    body->addWidget(tail_, 1);
    // The scroll area takes ownership of the body. It must be set before the event filter can
    // match, because eventFilter() compares against scroll_->widget().
    scroll_->setWidget(bodyWidget);
    root->addWidget(scroll_, 1);
    // A part that opens or a line that appears asks for a new layout: the
    // sheet then grows to show it whole, as far as the screen allows.
    bodyWidget->installEventFilter(this);

    connect(model_.get(), &ConnectApiKeyGuidedModel::changed, this, &ConnectApiKeyGuidedSheet::render);
    // Unlike the paste sheets, a key already on the clipboard counts: the
    // first check is the first tick, a second after the sheet appears.
    watcher_ = std::make_unique<platform::ClipboardWatcher>(
        *clipboard_, [this](std::optional<QString> text) { model_->pollClipboard(text); });
    render();
}

// Makes the built-in and the external form side by side; updateBrowser() shows one and hides the
// other. The two switch buttons change only the model, and the widgets follow when its changed
// signal reaches render(). The web view isn't made here, only the holder it will be put into.
void ConnectApiKeyGuidedSheet::buildBrowserArea(QVBoxLayout* root) {
    const auto& config = model_->config();
    const QColor orange = connect_ui::color({Color::orange}, this);
    const QColor accent = connect_ui::color({Color::accent}, this);

    embeddedArea_ = new QWidget(this);
    embeddedArea_->setObjectName(QStringLiteral("embeddedBrowserArea"));
    auto* embedded = new QVBoxLayout(embeddedArea_);
    embedded->setContentsMargins(0, 0, 0, 0);
    embedded->setSpacing(6);
    auto* warnRow = new QHBoxLayout;
    warnRow->addWidget(connect_ui::symbol(QStringLiteral("exclamationmark.triangle"), orange, 14, embeddedArea_));
    warnRow->addWidget(
        connect_ui::text(tg("Built-in browser — sign-in state is kept only inside Corvane."), embeddedArea_, true, true), 1);
    useExternal_ = new QPushButton(embeddedArea_);
    useExternal_->setObjectName(QStringLiteral("useExternalBrowserButton"));
    useExternal_->setFlat(true);
    useExternal_->setAutoDefault(false);
    connect_ui::setTitle(useExternal_, tg("Use my browser instead"));
    connect_ui::setTextColor(useExternal_, accent);
    connect(useExternal_, &QPushButton::clicked, this, [this] { model_->setUseEmbeddedBrowser(false); });
    warnRow->addWidget(useExternal_);
    embedded->addLayout(warnRow);
    webHolder_ = new QWidget(embeddedArea_);
    // The page gets a floor of its own, as the body scrolls and could otherwise leave the view
    // very little height.
    webHolder_->setMinimumHeight(260);
    auto* web = new QVBoxLayout(webHolder_);
    web->setContentsMargins(0, 0, 0, 0);
    // Shares the holder with the web view. updateBrowser() shows it when there is no browser
    // module, and the view's ended event shows it with another text.
    webMissing_ = connect_ui::text({}, webHolder_, true, true);
    webMissing_->setAlignment(Qt::AlignCenter);
    webMissing_->setVisible(false);
    web->addWidget(webMissing_);
    embedded->addWidget(webHolder_, 1);
    root->addWidget(embeddedArea_, 1);

    externalArea_ = new QWidget(this);
    externalArea_->setObjectName(QStringLiteral("externalBrowserArea"));
    auto* external = new QVBoxLayout(externalArea_);
    external->setContentsMargins(0, 0, 0, 0);
    external->setSpacing(6);
    auto* open = new QPushButton(externalArea_);
    open->setObjectName(QStringLiteral("openBrowserButton"));
    connect_ui::setTitle(open, tg("Open %1 in my browser").arg(config.name));
    open->setIcon(platform::Symbols::tintedIcon(QStringLiteral("safari"), QColor(Qt::white), QSize(18, 18)));
    open->setIconSize(QSize(18, 18));
    open->setMinimumHeight(38);
    open->setAutoDefault(false);
    QFont big = open->font();
    big.setPointSizeF(big.pointSizeF() * 1.15);
    big.setBold(true);
    open->setFont(big);
    // The background is fixed to the accent colour, so text and icon are white whatever the theme.
    // The pressed state is the same accent made darker: factor 120 divides the brightness by 1.2.
    open->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; }"
                                       "QPushButton:pressed { background: %2; }")
                            .arg(kit::styleSheetColor(accent), kit::styleSheetColor(accent.darker(120))));
    connect(open, &QPushButton::clicked, this, [this] { model_->openInDefaultBrowser(); });
    external->addWidget(open);
    auto* address = new QLabel(config.url, externalArea_);
    address->setTextFormat(Qt::PlainText);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 0.85);
    address->setFont(mono);
    external->addWidget(address);
    // Shown by render() once the model says the external browser was opened.
    opened_ = new QWidget(externalArea_);
    auto* openedRow = new QHBoxLayout(opened_);
    openedRow->setContentsMargins(0, 0, 0, 0);
    openedRow->addWidget(connect_ui::symbol(QStringLiteral("arrow.uturn.left"), accent, 14, opened_));
    auto* openedText =
        connect_ui::text(tg("Opened in your browser — create the key, copy it, then come back here."), opened_, true);
    connect_ui::setTextColor(openedText, accent);
    openedRow->addWidget(openedText, 1);
    external->addWidget(opened_);
    external->addWidget(connect_ui::divider(externalArea_));
    useEmbedded_ = new QPushButton(externalArea_);
    useEmbedded_->setObjectName(QStringLiteral("useEmbeddedBrowserButton"));
    useEmbedded_->setFlat(true);
    useEmbedded_->setAutoDefault(false);
    connect_ui::setTitle(useEmbedded_, tg("Use Corvane's built-in browser instead"));
    connect_ui::setTextColor(useEmbedded_, accent);
    connect(useEmbedded_, &QPushButton::clicked, this, [this] { model_->setUseEmbeddedBrowser(true); });
    external->addWidget(useEmbedded_, 0, Qt::AlignLeft);
    root->addWidget(externalArea_);
}

// Offers two ways to save: the typed key through savePasted_ or Return in its field, and the key
// the model holds as detected through save_. Both report through the same error and warning lines
// at the bottom of the panel.
void ConnectApiKeyGuidedSheet::buildKeyPanel(QVBoxLayout* root) {
    auto* panel = connect_ui::panel(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* manualRow = new QHBoxLayout;
    manual_ = new QLineEdit(panel);
    manual_->setObjectName(QStringLiteral("manualKeyField"));
    manual_->setEchoMode(QLineEdit::Password);
    manual_->setPlaceholderText(tg("Paste API key manually"));
    manual_->setAccessibleName(tg("Paste API key manually"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 0.9);
    manual_->setFont(mono);
    manualRow->addWidget(manual_, 1);
    savePasted_ = new QPushButton(panel);
    savePasted_->setObjectName(QStringLiteral("savePastedButton"));
    connect_ui::setTitle(savePasted_, tg("Save pasted key"));
    savePasted_->setAutoDefault(false);
    manualRow->addWidget(savePasted_);
    column->addLayout(manualRow);

    auto* clipRow = new QHBoxLayout;
    clipRow->setSpacing(10);
    clipboardIcon_ = new QLabel(panel);
    clipRow->addWidget(clipboardIcon_, 0, Qt::AlignTop);
    auto* clipColumn = new QVBoxLayout;
    clipColumn->setSpacing(2);
    clipboardLine_ = connect_ui::text(QString(), panel, true);
    clipboardLine_->setObjectName(QStringLiteral("clipboardLine"));
    clipColumn->addWidget(clipboardLine_);
    vendorLine_ = connect_ui::text(model_->accountName(), panel, true, true);
    clipColumn->addWidget(vendorLine_);
    ending_ = connect_ui::text(QString(), panel, true, true);
    ending_->setObjectName(QStringLiteral("keyEnding"));
    ending_->setFont(mono);
    // The ending line lives inside this group, so render() shows or hides it by way of details_
    // and only sets its text directly.
    details_ = connect_ui::disclosureGroup(tg("Technical details"), ending_, panel);
    clipColumn->addWidget(details_);
    clipRow->addLayout(clipColumn, 1);
    save_ = new QPushButton(panel);
    save_->setObjectName(QStringLiteral("saveButton"));
    connect_ui::setTitle(save_, tg("Save"));
    // Return anywhere in the sheet would press this button, the manual field included;
    // keyPressEvent() makes the exception for that field.
    save_->setDefault(true);
    clipRow->addWidget(save_, 0, Qt::AlignTop);
    column->addLayout(clipRow);

    error_ = connect_ui::text(QString(), panel, true);
    error_->setObjectName(QStringLiteral("errorLine"));
    error_->setWordWrap(true);
    connect_ui::setTextColor(error_, connect_ui::color({Color::red}, this));
    column->addWidget(error_);
    warning_ = connect_ui::text(QString(), panel, true);
    warning_->setObjectName(QStringLiteral("warningLine"));
    warning_->setWordWrap(true);
    connect_ui::setTextColor(warning_, connect_ui::color({Color::orange}, this));
    column->addWidget(warning_);
    root->addWidget(panel);

    // The model sees the field's text after every edit, so savePastedKey() takes no argument and
    // works on what was last passed here.
    connect(manual_, &QLineEdit::textChanged, this, [this](const QString& t) { model_->setManualApiKey(t); });
    connect(manual_, &QLineEdit::returnPressed, this, [this] { model_->savePastedKey(); });
    connect(savePasted_, &QPushButton::clicked, this, [this] { model_->savePastedKey(); });
    connect(save_, &QPushButton::clicked, this, [this] { model_->saveDetectedKey(); });
}

// This body runs before the members are destroyed and before QWidget deletes the child widgets.
// Stopping the watcher first means no further clipboard check reaches the model during teardown,
// and resetting view_ here lets it go while the holder around its widget still exists.
ConnectApiKeyGuidedSheet::~ConnectApiKeyGuidedSheet() {
    watcher_->stop();
    view_.reset();  // pages and pop-ups go before the sheet's widgets
}

// Gives the switch button of the form now showing, which is the one that leads to the other form:
// useExternal_ while the built-in browser is in use.
QPushButton* ConnectApiKeyGuidedSheet::browserSwitch() const {
    return model_->useEmbeddedBrowser() ? useExternal_ : useEmbedded_;
}

// The base call comes first. By now isVisible() is true, so this is the first updateBrowser() that
// can create the web view; the calls made from the constructor's render() stopped short of it. A
// later show finds view_ already there and leaves its page alone.
void ConnectApiKeyGuidedSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    watcher_->start();
    updateBrowser();
    growToContent();
}

// A hidden sheet doesn't look at the clipboard. The web view is kept, so its page is still there
// when the sheet is shown again.
void ConnectApiKeyGuidedSheet::hideEvent(QHideEvent* event) {
    watcher_->stop();
    QDialog::hideEvent(event);
}

// One change often posts several layout requests, so the flag folds them into a single pass that
// runs from the event loop. It is lowered before growing, so a request caused by the growth itself
// can queue another pass. The timer is tied to the sheet and doesn't fire after its destruction.
// The event is only observed and goes on to the base class.
bool ConnectApiKeyGuidedSheet::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->widget() && event->type() == QEvent::LayoutRequest && !growQueued_) {
        growQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            growQueued_ = false;
            growToContent();
        });
    }
    return QDialog::eventFilter(watched, event);
}

// Gives the sheet height at which the body needs no scrolling: everything outside the viewport
// plus what the body wants. At 600 px with a 550 px viewport, 50 px lie outside it, so a body of
// 700 px gives 750. The body is measured at its present width, since wrapped lines get taller as
// it narrows.
int ConnectApiKeyGuidedSheet::contentHeight() const {
    QWidget* body = scroll_->widget();
    const int width = scroll_->viewport()->width();
    const int bodyHeight = body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
    return height() - scroll_->viewport()->height() + bodyHeight;
}

void ConnectApiKeyGuidedSheet::growToContent() {
    if (!isVisible()) return;
    // Only ever grows: a sheet that shrank under the pointer would move its buttons.
    int wanted = contentHeight();
    // The cap is nine tenths of the usable screen height: with 1080 px available the sheet stops
    // at 972 and the rest scrolls. A sheet already taller than the cap isn't cut back, because the
    // resize below happens only upwards.
    if (const QScreen* screen = this->screen()) wanted = std::min(wanted, screen->availableGeometry().height() * 9 / 10);
    if (wanted > height()) resize(width(), wanted);
}

void ConnectApiKeyGuidedSheet::keyPressEvent(QKeyEvent* event) {
    // Return in the manual field saves that field only; the dialog's default
    // button would otherwise save the earlier detected key as well.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && manual_->hasFocus() && event->modifiers() == Qt::NoModifier) {
        // The field has already emitted returnPressed, which ran savePastedKey(). The key event
        // then travels up to the dialog, and accepting it here ends it before QDialog clicks
        // save_.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs on every render and every show, so each step must bear repeating: sizes change only when
// the form changes, and the page loads only when a view is created. Switching to the external form
// destroys the view, so switching back starts with a freshly loaded page.
void ConnectApiKeyGuidedSheet::updateBrowser() {
    const bool embedded = model_->useEmbeddedBrowser();
    embeddedArea_->setVisible(embedded);
    externalArea_->setVisible(!embedded);
    // The external form leaves the spare height below the key panel.
    tail_->setVisible(!embedded);
    intro_->setText(embedded ? tg("Sign in below, then copy your API key. Corvane will detect it from the clipboard "
                                  "automatically.")
                             : tg("Create the key in your own browser, then copy it. Corvane detects it from the "
                                  "clipboard automatically."));
    // Never below what the rows need (the beta bar and an error line add
    // height); the window grows when that rises.
    const int minimumHeight = std::max(embedded ? 620 : 380, layout()->totalMinimumSize().height());
    setMinimumSize(680, minimumHeight);
    // Resizes only on a change of form, so a size the user chose survives the renders in between.
    // Going from 720 px wide to the built-in form gives 980 px by at least 820; a wider window
    // keeps its width. Going back sets 720 px and at least 420, which is the one place where the
    // sheet may shrink.
    if (shownEmbedded_ != embedded) {
        shownEmbedded_ = embedded;
        if (embedded)
            resize(std::max(width(), 980), std::max(minimumHeight, 820));
        else
            resize(720, std::max(minimumHeight, 420));
    }
    if (!embedded) {
        // Leaving the built-in browser frees its page and pop-ups.
        view_.reset();
        return;
    }
    // The engine is asked for only while the sheet shows the built-in form.
    if (view_ || !isVisible()) return;
    // With no module view_ stays null, so the next render asks again, and the message stays
    // visible until a module turns up.
    webview::Module* module = views_.webView ? views_.webView() : nullptr;
    webMissing_->setText(tg("The built-in browser is not available in this installation. Use your own browser instead."));
    webMissing_->setVisible(!module);
    if (!module) return;
    webview::ViewOptions options;
    options.windowTitle = tg("%1 in Corvane's built-in browser").arg(model_->config().name);
    options.popupTitle = tg("Sign in");
    view_ = module->createView(module->persistentSession(views_.webProfilePath), options, webHolder_);
    webview::ViewEvents events;
    // The handler uses the sheet's widgets, so the view must not outlive them; the destructor sees
    // to that. It is set before load(), so an end during loading is reported too. It leaves view_
    // in place and only shows the message.
    events.ended = [this](webview::BrowserEnd) {
        webMissing_->setText(tg("The built-in browser stopped unexpectedly. Use your own browser instead."));
        webMissing_->setVisible(true);
    };
    view_->setEvents(std::move(events));
    webHolder_->layout()->addWidget(view_->widget());
    view_->widget()->show();  // made after the sheet appeared, so not shown with it
    const QUrl page(model_->config().url);
    // The audit log is optional. The entry takes just the host of the page, not its full address,
    // and is written before loading begins, so it records the opening and not its success.
    if (views_.audit)
        views_.audit->record(page.host().toStdString(),
                             (model_->config().name + QStringLiteral(" key page opened")).toStdString(), "opened",
                             std::nullopt);
    view_->load(page);
}

// Sets every changing widget from the model. clipboardValue() chooses between the waiting state
// and the key state, and despite its name it may hold a key that was typed in:
// valueIsFromClipboard() tells the two apart and picks the wording.
void ConnectApiKeyGuidedSheet::render() {
    const auto& m = *model_;
    updateBrowser();
    opened_->setVisible(m.didOpenExternalBrowser());
    savePasted_->setEnabled(m.canSavePasted());
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    if (!m.clipboardValue()) {
        connect_ui::setSymbol(clipboardIcon_, QStringLiteral("doc.on.clipboard"), secondary, 18);
        clipboardLine_->setText(tg("Waiting for an API key on your clipboard..."));
        connect_ui::setTextColor(clipboardLine_, secondary);
        QFont f = clipboardLine_->font();
        f.setBold(false);
        clipboardLine_->setFont(f);
        // The ending of an earlier key must not linger once the model holds none.
        ending_->clear();
    } else {
        if (m.didSave())
            connect_ui::setSymbol(clipboardIcon_, QStringLiteral("checkmark.seal"), QColor(52, 199, 89), 18);
        else
            connect_ui::setSymbol(clipboardIcon_, QStringLiteral("doc.on.clipboard"),
                                  connect_ui::color({Color::accent}, this), 18);
        clipboardLine_->setText(m.didSave()                  ? tg("Saved to keyring")
                                : m.valueIsFromClipboard() ? tg("API key detected")
                                                           : tg("API key entered"));
        clipboardLine_->setStyleSheet(QString());
        QFont f = clipboardLine_->font();
        f.setBold(true);
        clipboardLine_->setFont(f);
        // Said of the clipboard only when the key came from it.
        ending_->setText((m.valueIsFromClipboard() ? tg("Ending matches your clipboard: ...%1")
                                                   : tg("Ending of the key you entered: ...%1"))
                             .arg(m.detectedEnding()));
    }
    vendorLine_->setVisible(m.clipboardValue().has_value());
    details_->setVisible(m.clipboardValue().has_value());
    // Needs a key that isn't saved yet, so the button disappears after a successful save. While it
    // shows, canSaveDetected() decides whether it can be pressed.
    save_->setVisible(m.clipboardValue() && !m.didSave());
    save_->setEnabled(m.canSaveDetected());
    connect_ui::setTitle(close_, m.didSave() ? tg("Done") : tg("Close"));
    // The text is set even while the line is hidden. An error that has gone leaves only the prefix
    // in a hidden label, so nothing old can show up later.
    error_->setVisible(m.saveError().has_value());
    error_->setText(tg("Error: %1").arg(m.saveError().value_or(QString())));
    warning_->setVisible(m.saveWarning().has_value());
    warning_->setText(m.saveWarning().value_or(QString()));
}

// A sheet of fixed size whose explanations are chosen once for the provider's key family. Field,
// status lines and buttons are driven by PasteKeyModel through render(), and the final render()
// call hides the error, saved and warning lines that don't apply yet.
PasteKeySheet::PasteKeySheet(Provider provider, KeySheetServices services, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<PasteKeyModel>(std::move(provider), std::move(services))) {
    setObjectName(QStringLiteral("pasteKeySheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(520, 520);
    // Read back from the model, because the constructor's parameter has been moved from and no
    // longer holds the provider.
    const Provider& p = model_->provider();
    const QString name = QString::fromStdString(p.displayName);
    const KeyFamilyTexts texts = PasteKeyModel::familyTexts(PasteKeyModel::keyFamily(p.slug));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 12, 18, 12);
    header->addWidget(connect_ui::symbol(QStringLiteral("key"), QColor(52, 199, 89), 18, this));
    header->addWidget(heading(tp("Connect %1").arg(name), this), 1);
    stored_ = connect_ui::text(QString(), this, true, true);
    header->addWidget(stored_);
    root->addLayout(header);
    root->addWidget(connect_ui::divider(this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 18, 18, 18);
    body->setSpacing(12);
    body->addWidget(connect_ui::text(tp("Choose how to connect:"), this, true, true));
    body->addWidget(connect_ui::text(tp("1. Sign in via browser — opens the provider's console and auto-detects when "
                                        "you copy a key."), this, true));
    body->addWidget(connect_ui::text(tp("2. Paste API key — already have one? Paste it below."), this, true));
    body->addWidget(heading(tp("Why this is needed"), this));
    auto* why = connect_ui::text(texts.why, this, true, true);
    why->setWordWrap(true);
    body->addWidget(why);
    // Optional per key family: without these details there is no disclosure group, and without a
    // key page there is no link button.
    if (texts.technicalDetails) {
        auto* details = connect_ui::text(*texts.technicalDetails, this, true, true);
        details->setWordWrap(true);
        body->addWidget(connect_ui::disclosureGroup(tp("Technical details"), details, this));
    }
    body->addWidget(heading(tp("Paste API key"), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("keyField"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(QStringLiteral("sk-…"));
    field_->setAccessibleName(tp("Paste API key"));
    field_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    body->addWidget(field_);
    if (texts.keyPage) {
        auto* link = new QPushButton(this);
        link->setFlat(true);
        link->setAutoDefault(false);
        connect_ui::setTitle(link, tp("Open provider's key portal ↗"));
        // Copied for the click handler, as `texts` is gone when the constructor returns.
        const QString page = *texts.keyPage;
        connect(link, &QPushButton::clicked, this, [page] { QDesktopServices::openUrl(QUrl(page)); });
        body->addWidget(link, 0, Qt::AlignLeft);
    }
    body->addWidget(connect_ui::text(tp("System keyring (Secret Service) — readable after login on this device only"),
                                     this, true, true));
    body->addWidget(connect_ui::text(tp("Service id: dev.fennory.corvane — visible in your desktop's keyring manager"),
                                     this, true, true));
    auto* never = connect_ui::text(
        tp("Never logged, never sent off-device, never transmitted to any third party other than %1").arg(name), this, true,
        true);
    never->setWordWrap(true);
    body->addWidget(never);
    error_ = connect_ui::text(QString(), this, true);
    error_->setObjectName(QStringLiteral("errorLine"));
    error_->setWordWrap(true);
    connect_ui::setTextColor(error_, connect_ui::color({Color::red}, this));
    body->addWidget(error_);
    saved_ = connect_ui::text(tp("Saved to the system keyring. Press Refresh to fetch."), this, true);
    connect_ui::setTextColor(saved_, QColor(52, 199, 89));
    body->addWidget(saved_);
    warning_ = connect_ui::text(QString(), this, true);
    warning_->setObjectName(QStringLiteral("warningLine"));
    warning_->setWordWrap(true);
    connect_ui::setTextColor(warning_, connect_ui::color({Color::orange}, this));
    body->addWidget(warning_);
    body->addStretch(1);
    root->addLayout(body, 1);
    root->addWidget(connect_ui::divider(this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 12, 18, 12);
    remove_ = new QPushButton(this);
    remove_->setObjectName(QStringLiteral("removeButton"));
    connect_ui::setTitle(remove_, tp("Remove from keyring"));
    remove_->setAutoDefault(false);
    remove_->setStyleSheet(QStringLiteral("color: #ff3b30"));
    footer->addWidget(remove_);
    footer->addStretch(1);
    auto* cancel = new QPushButton(this);
    connect_ui::setTitle(cancel, tp("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("saveButton"));
    connect_ui::setTitle(save_, tp("Save & Fetch"));
    // Return in the key field presses this button while it is enabled. This sheet has just one key
    // to save, so it needs no exception like the guided sheet's.
    save_->setDefault(true);
    footer->addWidget(save_);
    root->addLayout(footer);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { model_->setSecret(t); });
    connect(save_, &QPushButton::clicked, this, [this] { model_->saveAndFetch(); });
    connect(remove_, &QPushButton::clicked, this, [this] { model_->removeFromKeychain(); });
    connect(model_.get(), &PasteKeyModel::changed, this, &PasteKeySheet::render);
    // The model decides when the sheet is done, and it then closes as accepted; Cancel closes it
    // as rejected.
    connect(model_.get(), &PasteKeyModel::dismissRequested, this, &QDialog::accept);
    render();
}

PasteKeySheet::~PasteKeySheet() = default;

// The keyring is asked on each show and not in the constructor, so a sheet that is shown again
// looks up the stored key anew.
void PasteKeySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    model_->checkStoredKey();
}

void PasteKeySheet::render() {
    const auto& m = *model_;
    stored_->setText(m.storedStateText());
    // Typing comes back here through setSecret() and the changed signal. The comparison then finds
    // equal texts and leaves the field alone; an unconditional setText() would throw the cursor to
    // the end on each edit in the middle. Only a secret that the model itself changed is written
    // into the field.
    if (field_->text() != m.secret()) field_->setText(m.secret());
    error_->setVisible(m.saveError().has_value());
    error_->setText(m.saveError().value_or(QString()));
    saved_->setVisible(m.saved());
    warning_->setVisible(m.saveWarning().has_value());
    warning_->setText(m.saveWarning().value_or(QString()));
    remove_->setEnabled(m.canRemove());
    save_->setEnabled(m.canSave());
}

}  // namespace corvane

#include "moc_KeySheets.cpp"
