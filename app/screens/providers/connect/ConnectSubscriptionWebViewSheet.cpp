#include "app/screens/providers/connect/ConnectSubscriptionWebViewSheet.h"

#include "app/onboarding/BetaFeedbackBar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "platform/qt/kit/symbols.h"
#include "shared/model/Localization.h"
#include "shared/model/Provider.h"
#include "shared/settings/DiagnosticsSettings.h"
#include "shared/shell/AppLog.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
QString trWebViewSheet(const char* text) { return QCoreApplication::translate("ConnectSubscriptionWebViewSheet", text); }
using Color = ConnectTint::Color;
constexpr auto kWebViewConnectorKind = UnofficialConnectorKind::betaWebViewCookie;
constexpr const char* kWebViewLogCategory = "subscription-webview";
}  // namespace

ConnectSubscriptionWebViewSheet::ConnectSubscriptionWebViewSheet(QString providerSlug, ConnectSheetServices services,
                                                                 QWidget* parent)
    : ConnectNoticeSheet(kWebViewConnectorKind, services.disclosureDefaults, 680, 560, parent),
      providerSlug_(std::move(providerSlug)),
      services_(std::move(services)),
      config_(SubscriptionConnectConfig::forSlug(providerSlug_)),
      capture_(config_) {
    setObjectName(QStringLiteral("connectSubscriptionWebViewSheet"));
    setWindowTitle(trWebViewSheet("Connect %1").arg(config_.name));
    pages()->addWidget(buildContent());
    pollTimer_.setInterval(2000);
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        if (!capture_.ended() && view_) readCookies();
    });
    reloadDisclosure();
}

ConnectSubscriptionWebViewSheet::~ConnectSubscriptionWebViewSheet() {
    pollTimer_.stop();
    view_.reset();  // pages and pop-ups go before their profile
    session_.reset();
}

QWidget* ConnectSubscriptionWebViewSheet::buildContent() {
    auto* page = new QWidget(pages());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString title = trWebViewSheet("Connect %1").arg(config_.name);
    column->addWidget(connect_ui::titleBar(title, trWebViewSheet("Close"), this, page));
    column->addWidget(connect_ui::introBand(
        QStringLiteral("person.crop.circle.badge.checkmark"), title,
        trWebViewSheet("Log in once. Corvane captures only the expected session cookies locally and stores them in "
                       "your system keyring."),
        QString(), this, page));

    body_ = new QStackedWidget(page);
    body_->addWidget(buildComingSoon(body_));
    body_->addWidget(buildSignIn(body_));
    column->addWidget(body_, 1);
    return page;
}

QWidget* ConnectSubscriptionWebViewSheet::buildComingSoon(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("comingSoonPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 24, 40, 24);
    column->addStretch(1);
    column->addWidget(connect_ui::symbol(QStringLiteral("wrench.and.screwdriver"), connect_ui::color({Color::orange}, this),
                                         28, panel),
                      0, Qt::AlignHCenter);
    auto* headline = connect_ui::bold(new QLabel(trWebViewSheet("BETA — connector coming soon"), panel));
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    auto* body = connect_ui::text(trWebViewSheet("Corvane cannot fetch verified usage for this provider in this build, so sign-in "
                                                 "and cookie storage are disabled. Nothing will be saved to the keyring."),
                                  panel, false, true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    column->addStretch(1);
    return panel;
}

QWidget* ConnectSubscriptionWebViewSheet::buildSignIn(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    statusBand_ = connect_ui::statusBand(page);
    column->addWidget(statusBand_.row);
    column->addWidget(connect_ui::divider(page));
    if (services_.makeHowToPanel)
        if (QWidget* howTo = services_.makeHowToPanel(providerSlug_, page)) column->addWidget(howTo);
    if (const Provider* provider = services_.store ? betaSignInProvider(*services_.store, providerSlug_) : nullptr;
        provider && provider->isBeta) {
        const QString slug = QString::fromStdString(provider->slug);
        const QString name = QString::fromStdString(provider->displayName);
        const QString kind = provider->kind == ProviderKind::api ? QStringLiteral("API") : QStringLiteral("Subscription");
        const auto reason = provider->betaReason;
        // Names only: the sheet's detected cookie names and its own last error.
        auto snapshot = [this, slug, name, kind, reason] {
            QSet<QString> detected;
            for (const auto& cookie : detectedCookieNames_) detected.insert(cookie);
            return ProviderFeedback::ConnectionSnapshot(slug, name, kind, reason, config_.cookieNames, detected,
                                                        lastErrorForReport_);
        };
        auto* holder = new QWidget(page);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(16, 0, 16, 8);
        holderLayout->addWidget(new BetaFeedbackBar(snapshot, {.feedbackAddress = DiagnosticsSettings::feedbackAddress()}, holder));
        column->addWidget(holder);
    }
    webArea_ = connect_ui::browserArea(page);
    column->addWidget(webArea_->parentWidget(), 1);
    column->addWidget(connect_ui::footer(
        page, {connect_ui::text(trWebViewSheet("Keyring items: `%1` plus per-cookie entries. Cookie values are never "
                                               "logged.")
                                    .arg(config_.sessionAccount()),
                                page, true, true),
               connect_ui::text(trWebViewSheet("This only prepares the session for future provider connectors; live "
                                               "usage polling ships separately per provider."),
                                page, true, true)}));
    return page;
}

void ConnectSubscriptionWebViewSheet::render() {
    comingSoon_ = !(services_.store && betaSignInProvider(*services_.store, providerSlug_));
    body_->setCurrentIndex(comingSoon_ ? 0 : 1);
    statusBand_.show(betaStatusRow(status_, isPolishLanguage()));
    if (disclosureAccepted() && !comingSoon_ && !webViewBuilt_) {
        webViewBuilt_ = true;
        buildWebView();
    }
}

void ConnectSubscriptionWebViewSheet::buildWebView() {
    webview::Module* module = services_.webView ? services_.webView() : nullptr;
    if (!module) {
        handleStatusChange(SubscriptionConnectStatus::error(trWebViewSheet("The embedded browser is not available in this installation.")));
        return;
    }
    session_ = module->offTheRecordSession();
    webview::ViewOptions options;
    options.windowTitle = trWebViewSheet("Sign in to %1").arg(config_.name);
    options.popupTitle = trWebViewSheet("Sign in");
    view_ = module->createView(session_, options, webArea_->parentWidget());
    webArea_->addWidget(view_->widget());
    webview::ViewEvents events;
    events.provisionalStarted = [this](const QUrl&) {
        if (!capture_.ended()) handleStatusChange(SubscriptionConnectStatus::loadingPage());
    };
    events.finished = [this](const QUrl& u) {
        AppLog::log(AppLogLevel::info, "didFinish: " + hostAndPath(u).toStdString(), kWebViewLogCategory);
        if (!capture_.ended()) readCookies();
    };
    events.popupClosed = [this] {
        if (!capture_.ended() && view_) readCookies();
    };
    events.ended = [this](webview::BrowserEnd end) {
        browserEnded_ = true;
        pollTimer_.stop();
        if (capture_.ended()) return;
        handleStatusChange(SubscriptionConnectStatus::error(
            end == webview::BrowserEnd::stoppedAnswering
                ? trWebViewSheet("The embedded browser stopped answering and was closed. Open this sheet again.")
                : trWebViewSheet("The embedded browser stopped unexpectedly. Open this sheet again.")));
    };
    view_->setEvents(std::move(events));
    if (!pollTimer_.isActive()) pollTimer_.start();
    const QString host = config_.chatUrl.host().isEmpty() ? QStringLiteral("unknown") : config_.chatUrl.host();
    if (services_.audit)
        services_.audit->record(host.toStdString(), (config_.name + QStringLiteral(" sign-in opened")).toStdString(),
                                "opened", std::nullopt);
    view_->load(config_.chatUrl);
}

void ConnectSubscriptionWebViewSheet::readCookies() {
    if (browserEnded_) return;
    QPointer<ConnectSubscriptionWebViewSheet> self(this);
    // Only the expected cookies' values come back.
    session_->readCookies({config_.cookieNames, {}}, [self](const std::vector<BrowserCookieRecord>& cookies) {
        if (!self || self->browserEnded_) return;
        const auto out = self->capture_.evaluate(cookies, BetaCookieCapture::Clock::now());
        using Kind = BetaCookieCapture::Outcome::Kind;
        if (out.kind == Kind::ignored) return;
        AppLog::log(AppLogLevel::info, out.logLine, kWebViewLogCategory);
        if (out.kind == Kind::captured || out.kind == Kind::timedOut) {
            self->pollTimer_.stop();
            // The sheet's status says what follows; the page's work is done.
            if (self->view_) self->view_->putAway();
        }
        QTimer::singleShot(0, self, [self, out] {
            if (!self) return;
            if (out.kind == Kind::captured) self->handleCaptured(out.matched);
            else if (self->browserEnded_) return;
            else if (out.kind == Kind::timedOut) self->handleStatusChange(SubscriptionConnectStatus::timedOut());
            else self->handleStatusChange(SubscriptionConnectStatus::waitingForLogin());
        });
    });
}

void ConnectSubscriptionWebViewSheet::handleStatusChange(const SubscriptionConnectStatus& status) {
    status_ = status;
    if (status.kind == SubscriptionConnectStatus::Kind::timedOut) lastErrorForReport_ = betaTimeOutText(isPolishLanguage());
    if (status.kind == SubscriptionConnectStatus::Kind::error) lastErrorForReport_ = status.message;
    render();
}

void ConnectSubscriptionWebViewSheet::handleCaptured(const std::vector<BrowserCookieRecord>& cookies) {
    detectedCookieNames_.clear();
    for (const auto& c : cookies) detectedCookieNames_.insert(c.name);
    if (!(services_.store && betaSignInProvider(*services_.store, providerSlug_))) {
        status_ = SubscriptionConnectStatus::error(trWebViewSheet("Connector unavailable — no credentials were saved."));
        render();
        return;
    }
    if (cookies.empty()) {
        status_ = SubscriptionConnectStatus::error(trWebViewSheet("No configured cookies were found yet."));
        render();
        return;
    }
    QPointer<ConnectSubscriptionWebViewSheet> self(this);
    auto delayed = services_.delayedCall;
    applyCredentialStepsOffMain(services_.credentials, betaSessionSteps(config_, cookies),
                                [self, delayed](std::optional<std::string> failure) {
        if (!self) return;
        if (failure) {
            self->status_ = SubscriptionConnectStatus::error(trWebViewSheet("Keyring: %1").arg(QString::fromStdString(*failure)));
            self->render();
            return;
        }
        self->status_ = SubscriptionConnectStatus::captured();
        self->render();
        delayed(1400, [self] {
            if (self) self->accept();
        });
    });
}

}  // namespace corvane

#include "moc_ConnectSubscriptionWebViewSheet.cpp"
