#include "app/refresh/RefreshContext.h"

#include <utility>

#include "app/refresh/SchemaDrift.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/KeychainVault.h"

namespace corvane {

namespace {
constexpr const char* kAuditPurpose = "Fetch usage";
}

refresh::HopAwaiter<RefreshContext::SecretRead> RefreshContext::readSecret(std::string key) {
    return refresh::hop([secrets = &deps_.secrets, key]() -> SecretRead {
        SecretRead out;
        try {
            out.value = secrets->read(key);
        } catch (const KeychainVault::KeychainError& error) {
            out.error = error.describe();
        } catch (const std::exception& error) {
            out.error = error.what();
        } catch (...) {
            out.error = "unknown keychain error";
        }
        return out;
    });
}

refresh::HopAwaiter<bool> RefreshContext::writeSecret(std::string key, std::string value) {
    return refresh::hop([secrets = &deps_.secrets, key, value]() -> bool {
        try {
            secrets->write(key, value);
            return true;
        } catch (...) {
            return false;
        }
    });
}

void RefreshContext::audit(const std::string& host, const std::string& outcome) {
    refresh::postToMain([auditLog = &deps_.audit, host, outcome] { auditLog->record(host, kAuditPurpose, outcome); });
}

void RefreshContext::log(AppLogLevel level, const std::string& message) { AppLog::log(level, message, "refresh"); }

void RefreshContext::logFailure(const std::string& name, const std::string& kind, const std::string& detail) {
    const bool passing = kind == "network" || kind == "bot_check";
    log(passing ? AppLogLevel::notice : AppLogLevel::error, name + " refresh failed: kind=" + kind + detail);
}

void RefreshContext::reportSchemaDrift(const std::string& slug, const std::string& providerName,
                                       const std::vector<std::string>& notes) {
    refresh::reportSchemaDrift(slug, providerName, notes,
                               refresh::appVersionString(deps_.bundleShortVersion, deps_.bundleVersion));
}

refresh::CallbackAwaiter<BrowserDocumentReader::Outcome> RefreshContext::readThroughBrowser(
    BrowserDocumentReader::Request request) {
    BrowserDocumentReader* reader = deps_.browserDocuments;
    return {[reader, request = std::move(request)](std::function<void(BrowserDocumentReader::Outcome)> done) mutable {
                if (reader) return reader->read(std::move(request), std::move(done));
                BrowserDocumentReader::Outcome none;
                none.bodies.resize(request.urls.size());
                none.problem = "no embedded browser in this program";
                refresh::postToMain([done = std::move(done), none] { done(none); });
            },
            {}};
}

void RefreshContext::requestRetry(const Provider& provider, std::chrono::milliseconds after) {
    if (retryWalk_) return;
    retries_.push_back({provider.id(), after});
}

void RefreshContext::beginWalk(bool retry) {
    // The person's refresh asks a keyring that refused or stalled once more;
    // a provider's own retry does not.
    if (!retry) deps_.secrets.askAgain();
    retryWalk_ = retry;
    retries_.clear();
}

std::vector<RefreshContext::RetryRequest> RefreshContext::endWalk() {
    retryWalk_ = false;
    return std::exchange(retries_, {});
}

void RefreshContext::keyringUnreadable(Provider& provider, std::optional<std::string> Provider::*error,
                                       const std::string& host, const std::string& readError) {
    log(AppLogLevel::error, provider.slug + " refresh: keyring not readable: " + readError);
    audit(host, "error");
    provider.*error = "Keyring: " + readError;
}

void RefreshContext::auditUnlessOffer(const Provider& provider, const std::string& host, const std::string& outcome) {
    // An offer nobody took up was looked at for credentials only.
    if (!provider.catalogueOffer) audit(host, outcome);
}

void RefreshContext::showConnectPlaceholder(Provider& provider, std::optional<std::string> Provider::*usageError,
                                            const std::string& host, const std::string& logLine,
                                            const std::string& auditOutcome) {
    // Nothing to read for an account that is not connected: a detail only.
    log(AppLogLevel::debug, logLine);
    auditUnlessOffer(provider, host, auditOutcome);
    provider.windowStates.clear();
    provider.extraUsage.reset();
    (provider.*usageError).reset();
}

}  // namespace corvane
