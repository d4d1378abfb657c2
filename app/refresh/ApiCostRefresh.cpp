#include "app/refresh/ApiCostRefresh.h"

#include <cmath>

#include "app/refresh/FailureTexts.h"
#include "app/refresh/RefreshContext.h"
#include "app/refresh/RefreshFormat.h"
#include "shared/model/CurrencyFX.h"

namespace corvane {

using refresh::present;

refresh::Task<Provider> ApiCostRefresh::refreshAPIProvider(Provider provider, Date now, RefreshContext& context) {
    const std::string& host = connector_.auditHost;
    if (!provider.vaultKey) {
        context.auditUnlessOffer(provider, host, "skipped - no key");
        co_return provider;
    }
    std::optional<std::string> key;
    auto ownKeyRead = context.readSecret(*provider.vaultKey);
    RefreshContext::SecretRead own = co_await ownKeyRead;
    std::optional<std::string> keychainError = own.error;
    if (!keychainError) {
        if (present(own.value)) {
            key = own.value;
        } else if (connector_.fallbackKeyItem) {
            auto fallbackKeyRead = context.readSecret(*connector_.fallbackKeyItem);
            RefreshContext::SecretRead fallback = co_await fallbackKeyRead;
            keychainError = fallback.error;
            if (!keychainError && present(fallback.value)) key = fallback.value;
        }
    }
    if (keychainError) {
        context.keyringUnreadable(provider, &Provider::apiSpendError, host, *keychainError);
        co_return provider;
    }
    if (!key) {
        context.auditUnlessOffer(provider, host, "skipped - no key");
        provider.apiSpendMTD.reset();
        provider.apiSpendError.reset();
        co_return provider;
    }
    provider.takeUp();
    auto costFetch = refresh::hop([fetch = connector_.fetchMonthlyCost, secret = *key] { return fetch(secret); });
    CostFetchAttempt attempt = co_await costFetch;
    if (attempt.result) {
        const auto& result = *attempt.result;
        RefreshContext::log(AppLogLevel::notice, connector_.name + " refresh OK: period=" + result.periodKind +
                                                     " days=" + std::to_string(result.days.size()));
        context.audit(host, "ok");
        const bool monthToDate = result.periodKind == "month_to_date_utc";
        if (monthToDate && std::isfinite(result.totalUsd)) {
            provider.apiSpendMTD = result.totalUsd;
            provider.apiSpendError.reset();
        } else if (monthToDate) {
            // A total that is not a number cannot be shown as spend.
            provider.apiSpendMTD.reset();
            provider.apiSpendError = refresh::errorMessage("parse", provider.displayName, std::nullopt);
        } else {
            provider.apiSpendMTD.reset();
            // The amount by the one money rule of the locale, as every other
            // amount the person reads beside it.
            provider.apiSpendError =
                "OpenRouter account-lifetime usage: " +
                CurrencyFX::moneyText(result.totalUsd, "USD", CurrencyFX::MoneyDigits::centsWhenFractional)
                    .toStdString() +
                ". Monthly spend is not exposed by this endpoint.";
        }
        provider.apiSpendFetchedAt = now;
        context.reportSchemaDrift(provider.slug, connector_.name, result.schemaDriftNotes);
    } else {
        const std::string kind = attempt.errorKind.value_or("provider");
        RefreshContext::logFailure(connector_.name, kind);
        context.audit(host, "error");
        provider.apiSpendError = refresh::errorMessage(kind, provider.displayName, attempt.message);
    }
    co_return provider;
}

}  // namespace corvane
