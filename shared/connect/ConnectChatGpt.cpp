#include "shared/connect/ConnectChatGpt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

#include "shared/connect/PasteChatGptToken.h"
#include "shared/model/CurrencyFX.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
QString trConnectChatGpt(const char* text) { return QCoreApplication::translate("ConnectChatGptSheet", text); }
using Color = ConnectTint::Color;
constexpr const char* kChatGptSlug = "chatgpt-subscription";
}  // namespace

ChatGptConnectStatus ChatGptConnectStatus::opening() {
    return {Kind::opening, trConnectChatGpt("Opening default browser…")};
}

ChatGptConnectStatus ChatGptConnectStatus::waiting() {
    return {Kind::waiting,
            trConnectChatGpt("Finish signing in in the browser. Corvane is waiting for the secure callback.")};
}

ChatGptStatusRow chatGptStatusRow(const ChatGptConnectStatus& status) {
    using Kind = ChatGptConnectStatus::Kind;
    switch (status.kind) {
    case Kind::opening:
    case Kind::waiting:
        return {status.payload, {Color::orange}, {}, {Color::orange}, {Color::systemYellow, 0.15},
                status.kind == Kind::waiting};
    case Kind::error:
        return {status.payload, {Color::red}, QStringLiteral("exclamationmark.triangle"), {Color::red},
                {Color::systemRed, 0.12}, false};
    case Kind::idle:
        return {trConnectChatGpt("Ready to sign in via your default browser."), {Color::secondary},
                QStringLiteral("link.badge.plus"), {Color::accent}, {Color::quaternary}, false};
    case Kind::saving:
        return {trConnectChatGpt("Saving sign-in token to the keyring and refreshing usage…"), {Color::green}, {},
                {Color::green}, {Color::systemGreen, 0.14}, false};
    case Kind::success:
        return {trConnectChatGpt("Signed in. Token saved to the keyring, refreshing the gauge."), {Color::green},
                QStringLiteral("checkmark.seal"), {Color::green}, {Color::systemGreen, 0.14}, false};
    }
    return {};
}

std::vector<CredentialStep> chatGptSignInSteps(const SignInTokens& tokens) {
    std::vector<CredentialStep> steps = {
        CredentialStep::write(chatgpt_keys::accessToken, tokens.accessToken),
        CredentialStep::write(chatgpt_keys::accountId, tokens.accountId),
    };
    if (tokens.refreshToken && !tokens.refreshToken->empty())
        steps.push_back(CredentialStep::write(chatgpt_keys::refreshToken, *tokens.refreshToken));
    return steps;
}

const Provider* priceConfirmationCandidate(const std::vector<Provider>& providers) {
    auto it = std::find_if(providers.begin(), providers.end(), [](const Provider& p) {
        return p.slug == kChatGptSlug && p.monthlyPriceSource == MonthlyPriceSource::unknown;
    });
    return it == providers.end() ? nullptr : &*it;
}

QString priceDetail(const Provider& provider) {
    const QString name =
        provider.displayName.empty() ? QStringLiteral("OpenAI") : QString::fromStdString(provider.displayName);
    return trConnectChatGpt("We can't read your subscription price from %1. Enter what you pay per month.").arg(name);
}

void applyConfirmedPrice(Provider& provider, double amount, const QString& currency) {
    const double a = std::max(0.0, amount);
    provider.monthlyPriceUSD = a;
    provider.priceCurrency = CurrencyFX::normalizedCurrency(currency.toStdString());
    provider.monthlyPriceSource = a > 0 ? MonthlyPriceSource::userConfirmed : MonthlyPriceSource::unknown;
}

ConnectChatGptController::ConnectChatGptController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

ConnectChatGptController::~ConnectChatGptController() {
    if (loginTask_ && services_.signIn) services_.signIn->cancel();
}

void ConnectChatGptController::setStatus(ChatGptConnectStatus status) {
    status_ = std::move(status);
    emit changed();
}

void ConnectChatGptController::setMonthlyPrice(double value) {
    if (value == monthlyPrice_) return;
    monthlyPrice_ = value;
    emit changed();
}

void ConnectChatGptController::setMonthlyPriceCurrency(const QString& code) {
    if (code == monthlyPriceCurrency_) return;
    monthlyPriceCurrency_ = code;
    emit changed();
}

void ConnectChatGptController::startSignIn() {
    cancelLogin();
    authorizeAddress_.clear();
    setStatus(ChatGptConnectStatus::opening());
    if (services_.audit) services_.audit->record(services_.identityHost, "ChatGPT sign-in opened", "opened", std::nullopt);

    const std::uint64_t task = ++taskCounter_;
    loginTask_ = task;
    QPointer<ConnectChatGptController> self(this);
    ChatGptSignIn::Job job = services_.signIn ? services_.signIn->begin() : ChatGptSignIn::Job();
    // Tokens that come back after the sheet closed are still stored.
    auto orphanTokens = [credentials = services_.credentials, refresh = services_.refresh](SignInTokens tokens) {
        storeChatGptTokens(credentials, refresh, std::move(tokens));
    };
    // The job waits for the browser's answer until it comes or cancel() ends it.
    auto signIn = [job = std::move(job), self, task]() mutable {
        auto showAddress = [self, task](const std::string& address) {
            postToGuiThread([self, task, text = QString::fromStdString(address)] {
                if (!self || self->loginTask_ != task) return;
                self->authorizeAddress_ = text;
                emit self->changed();
            });
        };
        SignInOutcome outcome = job ? job(showAddress) : SignInOutcome{};
        job = nullptr;
        return outcome;
    };
    runOffGuiThread("ChatGPT sign-in", nullptr, std::move(signIn),
                    [self, task, orphanTokens](SignInOutcome outcome) {
                        if (self) self->loginEnded(task, std::move(outcome));
                        else if (outcome.kind == SignInOutcome::Kind::tokens) orphanTokens(std::move(outcome.tokens));
                    });

    services_.delayedCall(450, [self] {
        if (self && self->isBusy()) self->setStatus(ChatGptConnectStatus::waiting());
    });
}

void ConnectChatGptController::cancelLogin() {
    loginTask_.reset();
    if (services_.signIn) services_.signIn->cancel();
}

void ConnectChatGptController::cancelWaiting() {
    cancelLogin();
    setStatus(ChatGptConnectStatus::idle());
}

void storeChatGptTokens(std::shared_ptr<CredentialStore> credentials, UsageRefreshRunner refresh, SignInTokens tokens) {
    applyCredentialStepsOffMain(std::move(credentials), chatGptSignInSteps(tokens),
                                [refresh](std::optional<std::string> failure) {
                                    if (!failure && refresh) refresh([] {});
                                });
}

void ConnectChatGptController::loginEnded(std::uint64_t task, SignInOutcome outcome) {
    if (outcome.kind == SignInOutcome::Kind::tokens && loginTask_ != task) {
        // A sign-in started after this one replaced it, whether it still
        // runs or not: its account is the one the person chose last, so these
        // tokens must not be stored over (or instead of) it.
        if (task != taskCounter_) {
            AppLog::info("chatgpt sign-in: tokens of a replaced sign-in dropped", "oauth");
            return;
        }
        // The exchange was done before the cancel reached it: the tokens are
        // stored and refreshed.
        loginTask_ = task;
    }
    // A task that was cancelled or replaced meanwhile decides nothing else.
    if (loginTask_ != task) return;
    switch (outcome.kind) {
    case SignInOutcome::Kind::cancelled:
        loginTask_.reset();
        if (isBusy()) setStatus(ChatGptConnectStatus::idle());
        return;
    case SignInOutcome::Kind::signInError:
        loginTask_.reset();
        setStatus(ChatGptConnectStatus::error(outcome.description));
        return;
    case SignInOutcome::Kind::otherError:
        loginTask_.reset();
        setStatus(ChatGptConnectStatus::error(trConnectChatGpt("Sign-in could not complete: %1").arg(outcome.description)));
        return;
    case SignInOutcome::Kind::tokens: break;
    }
    authorizeAddress_.clear();
    setStatus(ChatGptConnectStatus::saving());
    // From here on closing the sheet stops nothing: the writes and the
    // refresh run to their end.
    QPointer<ConnectChatGptController> self(this);
    auto refresh = services_.refresh;
    applyCredentialStepsOffMain(services_.credentials, chatGptSignInSteps(outcome.tokens),
                                [self, refresh](std::optional<std::string> failure) {
                                    if (failure) {
                                        if (!self) return;
                                        self->loginTask_.reset();
                                        self->setStatus(ChatGptConnectStatus::error(
                                            trConnectChatGpt("Sign-in could not complete: %1").arg(QString::fromStdString(*failure))));
                                        return;
                                    }
                                    auto finish = [self] {
                                        if (self) self->finishSignIn();
                                    };
                                    if (refresh) refresh(finish);
                                    else finish();
                                });
}

void ConnectChatGptController::finishSignIn() {
    loginTask_.reset();
    const Provider* candidate = services_.store ? priceConfirmationCandidate(services_.store->providers()) : nullptr;
    if (candidate) {
        priceConfirmationProvider_ = *candidate;
        monthlyPrice_ = candidate->monthlyPriceUSD.value_or(0);
        setStatus(ChatGptConnectStatus::success());
        return;
    }
    setStatus(ChatGptConnectStatus::success());
    QPointer<ConnectChatGptController> self(this);
    services_.delayedCall(1200, [self] {
        if (self) emit self->dismissRequested();
    });
}

void ConnectChatGptController::savePrice() {
    if (priceConfirmationProvider_ && services_.store) {
        // Re-read the record: a refresh may have stored new figures while the
        // prompt was open, and only the price is ours to change.
        const QUuid id = priceConfirmationProvider_->id();
        const auto& providers = services_.store->providers();
        auto it = std::find_if(providers.begin(), providers.end(), [&](const Provider& p) { return p.id() == id; });
        if (it != providers.end()) {
            Provider current = *it;
            applyConfirmedPrice(current, monthlyPrice_, monthlyPriceCurrency_);
            services_.store->update(current);
        }
    }
    emit dismissRequested();
}

}  // namespace corvane

#include "moc_ConnectChatGpt.cpp"
