#pragma once
// What a provider family works with during one refresh: the refresh's
// services and the steps every family shares (keychain hops, audit entries,
// log lines, a later retry, schema-drift reports).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QUuid>

#include "app/refresh/RefreshAsync.h"
#include "app/refresh/RefreshServices.h"
#include "shared/model/Provider.h"
#include "shared/shell/AppLogLevel.h"

namespace corvane {

class RefreshContext {
public:
    explicit RefreshContext(RefreshDependencies& dependencies) : deps_(dependencies) {}

    struct SecretRead {
        std::optional<std::string> value;
        // The keychain's own description, its reason first (KeychainError::describe).
        std::optional<std::string> error;
    };
    // Keychain reads and writes as hops; a failed write answers false.
    refresh::HopAwaiter<SecretRead> readSecret(std::string key);
    refresh::HopAwaiter<bool> writeSecret(std::string key, std::string value);

    // One "Fetch usage" audit entry, written later on the main thread.
    void audit(const std::string& host, const std::string& outcome);
    // A refresh log line (category "refresh"); never a credential.
    static void log(AppLogLevel level, const std::string& message);
    // A provider's one line for a failed read, "<name> refresh failed:
    // kind=<kind>" and `detail`: a notice for what passes by itself (the
    // network, a bot check), an error otherwise.
    static void logFailure(const std::string& name, const std::string& kind, const std::string& detail = {});
    void reportSchemaDrift(const std::string& slug, const std::string& providerName,
                           const std::vector<std::string>& notes);
    // "skipped - …" for a provider the person has; none for an offer.
    void auditUnlessOffer(const Provider& provider, const std::string& host, const std::string& outcome);
    // Without credentials a subscription shows the blank Connect placeholder:
    // no windows, no extra usage, no error.
    void showConnectPlaceholder(Provider& provider, std::optional<std::string> Provider::*usageError,
                                const std::string& host, const std::string& logLine, const std::string& auditOutcome);
    // A keyring that could not be read is no missing credential: the error
    // field says so ("Keyring: " and the read's error) and the last reading
    // stays, as for any other failed refresh.
    void keyringUnreadable(Provider& provider, std::optional<std::string> Provider::*error, const std::string& host,
                           const std::string& readError);

    // A provider's refusal that may pass (a session that is settling) is
    // tried again by a refresh of that provider alone, `after` from the end
    // of this one, so no other provider waits for it. Once per refresh: the
    // retry's own walk asks for none.
    struct RetryRequest {
        QUuid providerId;
        std::chrono::milliseconds after;
    };
    void requestRetry(const Provider& provider, std::chrono::milliseconds after);
    // True while the walk is such a retry.
    bool isRetry() const { return retryWalk_; }
    // The walk's start and end (UsageRefresher): the retries asked for.
    void beginWalk(bool retry);
    std::vector<RetryRequest> endWalk();

    WebCookieSource& browserCookies() { return deps_.cookies; }
    // Through the embedded browser; without one the outcome says so.
    refresh::CallbackAwaiter<BrowserDocumentReader::Outcome> readThroughBrowser(BrowserDocumentReader::Request request);
    ChatGptTokenRenewal& tokenRenewal() { return deps_.tokenRenewal; }

private:
    RefreshDependencies& deps_;
    bool retryWalk_ = false;
    std::vector<RetryRequest> retries_;
};

}  // namespace corvane
