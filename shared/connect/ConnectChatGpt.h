#pragma once
// The ChatGPT connection sheet without its widgets: the status machine of a
// browser sign-in, storing the tokens, the refresh that follows, and the
// monthly-price prompt. Main thread only; the sign-in itself runs on a worker
// thread behind ChatGptSignIn.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QUuid>

#include "shared/connect/ConnectTint.h"
#include "shared/connect/CredentialSteps.h"
#include "shared/model/Provider.h"
#include "shared/privacy/ConnectionAudit.h"

namespace corvane {

class ProviderStore;

struct ChatGptConnectStatus {
    enum class Kind { opening, waiting, error, idle, saving, success };
    Kind kind = Kind::idle;
    QString payload;  // opening, waiting, error

    static ChatGptConnectStatus opening();
    static ChatGptConnectStatus waiting();
    static ChatGptConnectStatus error(QString text) { return {Kind::error, std::move(text)}; }
    static ChatGptConnectStatus idle() { return {Kind::idle, {}}; }
    static ChatGptConnectStatus saving() { return {Kind::saving, {}}; }
    static ChatGptConnectStatus success() { return {Kind::success, {}}; }
    bool operator==(const ChatGptConnectStatus&) const = default;

    bool isBusy() const { return kind == Kind::opening || kind == Kind::waiting || kind == Kind::saving; }
};

struct ChatGptStatusRow {
    QString text;
    ConnectTint textColor;
    QString icon;  // empty: a small progress indicator
    ConnectTint iconColor;
    ConnectTint background;
    bool showsCancel = false;
    bool operator==(const ChatGptStatusRow&) const = default;
};
ChatGptStatusRow chatGptStatusRow(const ChatGptConnectStatus& status);

struct SignInTokens {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    std::string accountId;  // empty when the identity token carries none
};

struct SignInOutcome {
    enum class Kind { tokens, cancelled, signInError, otherError };
    Kind kind = Kind::cancelled;
    SignInTokens tokens;
    QString description;  // user text of a failure
};

// Browser sign-ins, one at a time.
class ChatGptSignIn {
public:
    using AddressSink = std::function<void(const std::string& address)>;
    // The blocking part of one sign-in, run on a worker thread. `showAddress`
    // receives the sign-in page's address once the browser was asked to open
    // it (from that worker thread).
    using Job = std::function<SignInOutcome(AddressSink showAddress)>;

    virtual ~ChatGptSignIn() = default;
    // Main thread: ends any earlier sign-in and prepares the next one. A
    // cancel() after begin() reaches the job however late the job starts.
    virtual Job begin() = 0;
    // Any thread; a running sign-in ends as cancelled.
    virtual void cancel() = 0;
};

// Access token, account id (empty text when none), and the refresh token only
// when one came back that is not empty.
std::vector<CredentialStep> chatGptSignInSteps(const SignInTokens& tokens);
// Stores the sign-in's tokens off the main thread and then refreshes, with
// no sheet to report to.
void storeChatGptTokens(std::shared_ptr<CredentialStore> credentials, UsageRefreshRunner refresh, SignInTokens tokens);
// The first "chatgpt-subscription" provider whose price source is unknown.
const Provider* priceConfirmationCandidate(const std::vector<Provider>& providers);
QString priceDetail(const Provider& provider);
// Sets only the amount, its currency and its source.
void applyConfirmedPrice(Provider& provider, double amount, const QString& currency);

inline const QStringList& priceCurrencies() {
    static const QStringList codes = {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
                                      QStringLiteral("PLN")};
    return codes;
}

class ConnectChatGptController : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<ChatGptSignIn> signIn;
        std::shared_ptr<CredentialStore> credentials;
        UsageRefreshRunner refresh;
        ProviderStore* store = nullptr;
        std::shared_ptr<ConnectionAuditRecorder> audit;
        std::string identityHost;  // written into the sign-in audit entry
        DelayedCall delayedCall = mainThreadDelayedCall();
    };

    explicit ConnectChatGptController(Services services, QObject* parent = nullptr);
    ~ConnectChatGptController() override;

    const ChatGptConnectStatus& status() const { return status_; }
    bool isBusy() const { return status_.isBusy(); }
    bool hasLoginTask() const { return loginTask_.has_value(); }
    // The sign-in page's address while a sign-in runs, for copying by hand.
    const QString& authorizeAddress() const { return authorizeAddress_; }

    const std::optional<Provider>& priceConfirmationProvider() const { return priceConfirmationProvider_; }
    double monthlyPrice() const { return monthlyPrice_; }
    const QString& monthlyPriceCurrency() const { return monthlyPriceCurrency_; }
    void setMonthlyPrice(double value);
    void setMonthlyPriceCurrency(const QString& code);
    bool canSavePrice() const { return monthlyPrice_ > 0; }

    void startSignIn();
    // Leaves the status alone.
    void cancelLogin();
    // The status row's Cancel.
    void cancelWaiting();
    void savePrice();

signals:
    void changed();
    void dismissRequested();

private:
    void loginEnded(std::uint64_t task, SignInOutcome outcome);
    void finishSignIn();
    void setStatus(ChatGptConnectStatus status);

    Services services_;
    ChatGptConnectStatus status_;
    std::optional<std::uint64_t> loginTask_;
    std::uint64_t taskCounter_ = 0;
    QString authorizeAddress_;
    std::optional<Provider> priceConfirmationProvider_;
    double monthlyPrice_ = 0;
    QString monthlyPriceCurrency_ = QStringLiteral("USD");
};

}  // namespace corvane
