#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "platform/qt/kit/symbols.h"
#include "shared/shell/AppLog.h"

namespace corvane {

namespace {
QString trClaudeAiSheet(const char* text) { return QCoreApplication::translate("ConnectClaudeAiSheet", text); }
using Color = ConnectTint::Color;
constexpr auto kClaudeAiKind = UnofficialConnectorKind::claudeAiCookie;
constexpr const char* kCategory = "claude-webview";

QLabel* bold(QLabel* label, double scale = 1.0) {
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}
}  // namespace

ConnectClaudeAiSheet::ConnectClaudeAiSheet(ConnectSheetServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), disclosureStore_(services_.disclosureDefaults) {
    setObjectName(QStringLiteral("connectClaudeAiSheet"));
    setWindowTitle(trClaudeAiSheet("Connect Claude.ai"));
    setWindowModality(Qt::WindowModal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    // Only the notice gets a fixed minimum height: one on the stack would
    // hide what the sign-in page needs and squeeze its browser.
    pages_->setMinimumWidth(680);
    auto* notice = new UnofficialConnectorDisclosureView([this] { reject(); }, [this] { acceptDisclosure(); }, pages_);
    notice->setWindowFlags(Qt::Widget);
    notice->setMinimumHeight(560);
    pages_->addWidget(notice);
    pages_->addWidget(buildContent());
    root->addWidget(pages_);

    pollTimer_.setInterval(1500);
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        if (!captured_ && view_) checkCookies(view_->url());
    });
    reloadDisclosureFlag();
}

ConnectClaudeAiSheet::~ConnectClaudeAiSheet() {
    pollTimer_.stop();
    view_.reset();  // pop-ups close with the sheet
}

QWidget* ConnectClaudeAiSheet::buildContent() {
    auto* page = new QWidget(pages_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor control = palette().color(QPalette::Base);
    const QColor accent = connect_ui::color({Color::accent}, this);

    auto* titleBar = new QWidget(page);
    titleBar->setFixedHeight(48);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(16, 0, 16, 0);
    auto* title = bold(new QLabel(trClaudeAiSheet("Connect Claude.ai"), titleBar));
    title->setTextFormat(Qt::PlainText);
    titleRow->addWidget(title, 1);
    auto* close = new QPushButton(titleBar);
    connect_ui::setTitle(close, trClaudeAiSheet("Close"));
    close->setIcon(platform::Symbols::tintedIcon(QStringLiteral("xmark.circle"), palette().color(QPalette::ButtonText)));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    connect_ui::fill(titleBar, control);
    column->addWidget(titleBar);

    auto* intro = new QWidget(page);
    auto* introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(16, 10, 16, 12);
    introRow->addWidget(connect_ui::symbol(QStringLiteral("person.crop.circle.badge.checkmark"), accent, 22, intro), 0,
                        Qt::AlignTop);
    auto* introText = new QVBoxLayout;
    introText->setSpacing(2);
    introText->addWidget(bold(new QLabel(trClaudeAiSheet("Connect Claude.ai"), intro), 1.15));
    introText->addWidget(connect_ui::text(
        trClaudeAiSheet("Log in once. Corvane reads the session cookie locally and stores it in your system keyring."), intro, true,
        true));
    introRow->addLayout(introText, 1);
    auto* cancel = new QPushButton(intro);
    connect_ui::setTitle(cancel, trClaudeAiSheet("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    introRow->addWidget(cancel, 0, Qt::AlignTop);
    connect_ui::fill(intro, control);
    column->addWidget(intro);

    statusRow_ = new QWidget(page);
    auto* statusLayout = new QHBoxLayout(statusRow_);
    statusLayout->setContentsMargins(16, 8, 16, 8);
    statusProgress_ = connect_ui::spinner(statusRow_, 14);
    statusIcon_ = new QLabel(statusRow_);
    statusText_ = connect_ui::text(QString(), statusRow_, true);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusLayout->addWidget(statusProgress_);
    statusLayout->addWidget(statusIcon_);
    statusLayout->addWidget(statusText_, 1);
    column->addWidget(statusRow_);
    column->addWidget(connect_ui::divider(page));

    if (services_.makeHowToPanel)
        if (QWidget* howTo = services_.makeHowToPanel(QStringLiteral("claude-subscription"), page))
            column->addWidget(howTo);

    auto* web = new QWidget(page);
    web->setObjectName(QStringLiteral("webArea"));
    web->setMinimumHeight(260);
    webArea_ = new QVBoxLayout(web);
    webArea_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(web, 1);

    auto* footer = new QWidget(page);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 8, 16, 8);
    footerColumn->setSpacing(4);
    footerColumn->addWidget(connect_ui::text(trClaudeAiSheet("Saved securely in the system keyring on this computer."), footer, true, true));
    footerColumn->addWidget(connect_ui::disclosureGroup(
        trClaudeAiSheet("Technical details"),
        connect_ui::text(trClaudeAiSheet("Corvane stores the Claude.ai session cookie and organization id in the system keyring "
                                         "(this device only, never synced). No payload, prompt, or completion ever leaves your "
                                         "machine."),
                         footer, true, true),
        footer));
    footerColumn->addWidget(connect_ui::text(trClaudeAiSheet("If the session expires, the Claude gauge will show a Reconnect banner. "
                                                             "Re-open this sheet to refresh the session."),
                                             footer, true, true));
    connect_ui::fill(footer, control);
    column->addWidget(footer);
    return page;
}

void ConnectClaudeAiSheet::acceptDisclosure() {
    disclosureStore_.acknowledge(kClaudeAiKind);
    disclosureAccepted_ = true;
    render();
}

void ConnectClaudeAiSheet::reloadDisclosureFlag() {
    disclosureAccepted_ = disclosureStore_.hasAcknowledged(kClaudeAiKind);
    render();
}

void ConnectClaudeAiSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    reloadDisclosureFlag();
}

void ConnectClaudeAiSheet::log(AppLogLevel level, const std::string& message) { AppLog::log(level, message, kCategory); }

void ConnectClaudeAiSheet::setStatus(ConnectStatus status) {
    if (status == status_) return;
    status_ = std::move(status);
    render();
}

void ConnectClaudeAiSheet::render() {
    pages_->setCurrentIndex(disclosureAccepted_ ? 1 : 0);
    const StatusRow row = claudeStatusRow(status_, services_.claudeWeb.host);
    const bool progress = row.icon.isEmpty();
    statusProgress_->setVisible(progress);
    statusIcon_->setVisible(!progress);
    if (!progress) connect_ui::setSymbol(statusIcon_, row.icon, connect_ui::color(row.iconColor, this), 16);
    statusText_->setText(row.text);
    connect_ui::setTextColor(statusText_, connect_ui::color(row.textColor, this));
    connect_ui::fill(statusRow_, connect_ui::color(row.background, this));
    // The web view exists only once the notice was accepted.
    if (disclosureAccepted_ && !webViewBuilt_) {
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
    session_ = &module->persistentSession(services_.webProfilePath);
    webview::ViewOptions options;
    options.scriptOrigin = services_.claudeWeb.origin();
    options.testCaPem = services_.testCaPem;
    view_ = module->createView(*session_, options, webArea_->parentWidget());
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
    view_->setEvents(std::move(events));

    setStatus(ConnectStatus::loadingPage());
    QPointer<ConnectClaudeAiSheet> self(this);
    session_->clearDomains(services_.claudeWeb.clearingList(), [self] {
        if (self) self->loadLogin();
    });
}

void ConnectClaudeAiSheet::loadLogin() {
    if (!view_) return;
    if (!pollTimer_.isActive()) pollTimer_.start();
    const QUrl login = services_.claudeWeb.loginURL();
    if (!login.isValid()) return;
    if (services_.audit)
        services_.audit->record(services_.claudeWeb.host.toStdString(), "Claude.ai sign-in opened", "opened", std::nullopt);
    view_->load(login);
}

void ConnectClaudeAiSheet::checkCookies(const QUrl& at) {
    if (captured_ || !session_) return;
    log(AppLogLevel::info, "checkCookies @ " + hostAndPath(at).toStdString());
    // The reading completes on a later turn, as a cookie store's would; two
    // readings under way hand the session over once.
    QPointer<ConnectClaudeAiSheet> self(this);
    QTimer::singleShot(0, this, [self, cookies = session_->cookies()] {
        if (self) self->evaluateCookies(cookies);
    });
}

void ConnectClaudeAiSheet::evaluateCookies(const std::vector<BrowserCookieRecord>& cookies) {
    if (captured_) return;
    ClaudeCookieCheck check = evaluateClaudeCookies(cookies, services_.claudeWeb.host);
    for (const auto& [level, line] : check.logLines) log(level, line);
    QPointer<ConnectClaudeAiSheet> self(this);
    if (check.capture) {
        captured_ = true;
        pollTimer_.stop();
        QTimer::singleShot(0, this, [self, values = *check.capture] {
            if (self) self->saveCapturedSession(values.first, values.second);
        });
    } else if (check.waiting) {
        QTimer::singleShot(0, this, [self] {
            if (self) self->setStatus(ConnectStatus::waitingForLogin());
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
