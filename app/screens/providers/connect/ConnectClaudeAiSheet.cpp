#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/PasteClaudeAiCookieSheet.h"
#include "platform/qt/kit/symbols.h"
#include "shared/shell/AppLog.h"
#include "shared/kitwidgets/KeyboardFocus.h"

namespace corvane {

namespace {
QString trClaudeAiSheet(const char* text) { return QCoreApplication::translate("ConnectClaudeAiSheet", text); }
using Color = ConnectTint::Color;
constexpr auto kClaudeAiKind = UnofficialConnectorKind::claudeAiCookie;
constexpr const char* kCategory = "claude-webview";
}  // namespace

ConnectClaudeAiSheet::ConnectClaudeAiSheet(ConnectSheetServices services, QWidget* parent)
    : ConnectNoticeSheet(kClaudeAiKind, services.disclosureDefaults, 680, 560, parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("connectClaudeAiSheet"));
    setWindowTitle(trClaudeAiSheet("Connect Claude.ai"));
    pages()->addWidget(buildContent());

    pollTimer_.setInterval(1500);
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        if (!captured_ && view_) checkCookies(view_->url());
    });
    // The browser starts with the sheet, its notice answered or not: the
    // engine and the profile the sign-in page uses are ready by the time
    // the page is asked for, not started then (on a busy machine that took
    // seconds). Nothing is cleared or loaded before the notice is accepted;
    // the browser ends as ever once the sheet has gone. The page's window is
    // made then too, hidden, so the click only loads and shows it.
    if (webview::Module* module = services_.webView ? services_.webView() : nullptr) {
        session_ = module->persistentSession(services_.webProfilePath);
        module->prepareView(session_);
    }
    reloadDisclosure();
}

ConnectClaudeAiSheet::~ConnectClaudeAiSheet() {
    pollTimer_.stop();
    view_.reset();  // pop-ups close with the sheet
}

QWidget* ConnectClaudeAiSheet::buildContent() {
    auto* page = new QWidget(pages());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(connect_ui::titleBar(trClaudeAiSheet("Connect Claude.ai"), trClaudeAiSheet("Close"), this, page));
    column->addWidget(connect_ui::introBand(
        QStringLiteral("person.crop.circle.badge.checkmark"), trClaudeAiSheet("Connect Claude.ai"),
        trClaudeAiSheet("Log in once. Corvane reads the session cookie locally and stores it in your system keyring."),
        QString(), this, page));
    statusBand_ = connect_ui::statusBand(page);
    statusBand_.text->setObjectName(QStringLiteral("statusText"));
    column->addWidget(statusBand_.row);
    column->addWidget(connect_ui::divider(page));

    if (services_.makeHowToPanel)
        if (QWidget* howTo = services_.makeHowToPanel(QStringLiteral("claude-subscription"), page))
            column->addWidget(howTo);

    webArea_ = connect_ui::browserArea(page);
    column->addWidget(webArea_->parentWidget(), 1);

    auto small = [page](const QString& text) { return connect_ui::text(text, page, true, true); };
    // Where the built-in browser cannot sign in (it is missing, or the page
    // refuses it), the cookie copied from another browser does the same.
    auto* paste = new QPushButton(trClaudeAiSheet("Paste the cookie instead"), page);
    paste->setObjectName(QStringLiteral("pasteCookieButton"));
    paste->setFlat(true);
    paste->setAutoDefault(false);
    connect_ui::setTextColor(paste, connect_ui::color({ConnectTint::Color::accent}, this));
    paste->setIcon(platform::Symbols::tintedIcon(QStringLiteral("doc.on.clipboard"),
                                                 connect_ui::color({ConnectTint::Color::accent}, this)));
    connect(paste, &QPushButton::clicked, this, [this] {
        auto* sheet = new PasteClaudeAiCookieSheet(services_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Connected by the pasted cookie: this sign-in has nothing left to wait for.
        connect(sheet, &QDialog::accepted, this, &QDialog::accept);
        kit::returnFocusOnClose(sheet, this);
        sheet->open();
    });
    column->addWidget(connect_ui::footer(
        page,
        {paste, small(trClaudeAiSheet("Saved securely in the system keyring on this computer.")),
         connect_ui::disclosureGroup(
             trClaudeAiSheet("Technical details"),
             small(trClaudeAiSheet("Corvane stores the Claude.ai session cookie and organization id in the system "
                                   "keyring (this device only, never synced). No payload, prompt, or completion ever "
                                   "leaves your machine.")),
             page),
         small(trClaudeAiSheet("If the session expires, the Claude gauge will show a Reconnect banner. Re-open this "
                               "sheet to refresh the session."))}));
    return page;
}

void ConnectClaudeAiSheet::log(AppLogLevel level, const std::string& message) { AppLog::log(level, message, kCategory); }

void ConnectClaudeAiSheet::setStatus(ConnectStatus status) {
    if (status == status_) return;
    status_ = std::move(status);
    render();
}

void ConnectClaudeAiSheet::render() {
    statusBand_.show(claudeStatusRow(status_, services_.claudeWeb.host));
    // The web view exists only once the notice was accepted.
    if (disclosureAccepted() && !webViewBuilt_) {
        webViewBuilt_ = true;
        buildWebView();
    }
}

void ConnectClaudeAiSheet::buildWebView() {
    webview::Module* module = services_.webView ? services_.webView() : nullptr;
    if (!module) {
        setStatus(ConnectStatus::error(trClaudeAiSheet("The embedded browser is not available in this installation. Use the cookie "
                                                       "paste sheet instead.")));
        return;
    }
    // The one held since the sheet opened, unless the browser has ended since.
    session_ = module->persistentSession(services_.webProfilePath);
    webview::ViewOptions options;
    options.scriptOrigin = services_.claudeWeb.origin();
    options.windowTitle = trClaudeAiSheet("Sign in to Claude.ai");
    options.popupTitle = trClaudeAiSheet("Sign in");
    view_ = module->createView(session_, options, webArea_->parentWidget());
    webArea_->addWidget(view_->widget());

    webview::ViewEvents events;
    events.provisionalStarted = [this](const QUrl& u) {
        if (captured_) return;
        log(AppLogLevel::info, "didStartProvisional: " + hostAndPath(u).toStdString());
        setStatus(isLoginAddress(u) ? ConnectStatus::waitingForLogin() : ConnectStatus::loadingPage());
    };
    events.committed = [this](const QUrl& u) {
        log(AppLogLevel::info, "didCommit: " + hostAndPath(u).toStdString());
        checkCookies(u);
    };
    events.finished = [this](const QUrl& u) {
        log(AppLogLevel::notice, "didFinish: " + hostAndPath(u).toStdString());
        checkCookies(u);
    };
    events.failed = [this](const QString& d) { log(AppLogLevel::error, "didFail: " + d.toStdString()); };
    events.popupOpened = [this](const QUrl& u) {
        log(AppLogLevel::notice, "createWebView popup request: " + hostAndPath(u).toStdString());
    };
    events.popupClosed = [this] {
        log(AppLogLevel::notice, "popup webViewDidClose");
        if (view_) checkCookies(view_->url());
    };
    events.scriptNavigation = [this](const QString& reason, const QString& host, const QString& path) {
        log(AppLogLevel::notice,
            ("JS nav: reason=" + reason + " host=" + host + " path=" + path).toStdString());
        if (view_) checkCookies(view_->url());
    };
    events.ended = [this](webview::BrowserEnd end) { browserEnded(end); };
    view_->setEvents(std::move(events));

    setStatus(ConnectStatus::loadingPage());
    QPointer<ConnectClaudeAiSheet> self(this);
    session_->clearDomains(services_.claudeWeb.clearingList(), [self] {
        if (self) self->loadLogin();
    });
    // Asked for at once, not once the clearing has answered: the browser
    // loads a page only after the clearings asked for before it, so the page
    // still comes after the site data has gone, a round trip sooner.
    const QUrl login = services_.claudeWeb.loginURL();
    if (login.isValid()) view_->load(login);
    log(AppLogLevel::debug, "sign-in page asked for");
}

// The site data is cleared, and the browser loads the sign-in page now.
void ConnectClaudeAiSheet::loadLogin() {
    if (!view_) return;
    if (!pollTimer_.isActive()) pollTimer_.start();
    if (!services_.claudeWeb.loginURL().isValid()) return;
    if (services_.audit)
        services_.audit->record(services_.claudeWeb.host.toStdString(), "Claude.ai sign-in opened", "opened", std::nullopt);
}

void ConnectClaudeAiSheet::checkCookies(const QUrl& at) {
    if (captured_ || browserEnded_ || !session_) return;
    log(AppLogLevel::info, "checkCookies @ " + hostAndPath(at).toStdString());
    // The reading completes on a later turn; two readings under way hand the
    // session over once. Only the two values the capture needs come back.
    QPointer<ConnectClaudeAiSheet> self(this);
    session_->readCookies({{QStringLiteral("sessionKey"), QStringLiteral("lastActiveOrg")}, services_.claudeWeb.host},
                          [self](const std::vector<BrowserCookieRecord>& cookies) {
                              if (self) self->evaluateCookies(cookies);
                          });
}

void ConnectClaudeAiSheet::browserEnded(webview::BrowserEnd end) {
    browserEnded_ = true;
    pollTimer_.stop();
    if (captured_) return;  // the capture is in the keyring's hands already
    setStatus(ConnectStatus::error(
        end == webview::BrowserEnd::stoppedAnswering
            ? trClaudeAiSheet("The embedded browser stopped answering and was closed. Open this sheet again, or paste "
                              "the cookie instead.")
            : trClaudeAiSheet("The embedded browser stopped unexpectedly. Open this sheet again, or paste the cookie "
                              "instead.")));
}

void ConnectClaudeAiSheet::evaluateCookies(const std::vector<BrowserCookieRecord>& cookies) {
    if (captured_) return;
    ClaudeCookieCheck check = evaluateClaudeCookies(cookies, services_.claudeWeb.host);
    for (const auto& [level, line] : check.logLines) log(level, line);
    QPointer<ConnectClaudeAiSheet> self(this);
    if (check.capture) {
        captured_ = true;
        pollTimer_.stop();
        // The sheet's own status says what follows; the page's work is done.
        if (view_) view_->putAway();
        QTimer::singleShot(0, this, [self, values = *check.capture] {
            if (self) self->saveCapturedSession(values.first, values.second);
        });
    } else if (check.waiting) {
        QTimer::singleShot(0, this, [self] {
            if (self && !self->browserEnded_) self->setStatus(ConnectStatus::waitingForLogin());
        });
    }
}

void ConnectClaudeAiSheet::saveCapturedSession(const QString& sessionKey, const QString& orgId) {
    std::vector<CredentialStep> steps = {CredentialStep::write(claude_keys::sessionCookie, sessionKey.toStdString()),
                                         CredentialStep::write(claude_keys::orgId, orgId.toStdString())};
    QPointer<ConnectClaudeAiSheet> self(this);
    auto refresh = services_.refresh;
    auto delayed = services_.delayedCall;
    applyCredentialStepsOffMain(services_.credentials, std::move(steps),
                                [self, refresh, delayed](std::optional<std::string> failure) {
        if (failure) {
            if (self)
                self->setStatus(ConnectStatus::error(trClaudeAiSheet("Keyring: %1").arg(QString::fromStdString(*failure))));
            return;
        }
        // A stored session is refreshed whether or not the sheet is still open.
        if (self) self->setStatus(ConnectStatus::captured());
        auto finish = [self, delayed] {
            if (self)
                delayed(1400, [self] {
                    if (self) self->accept();
                });
        };
        if (refresh) refresh(finish);
        else finish();
    });
}

}  // namespace corvane

#include "moc_ConnectClaudeAiSheet.cpp"
