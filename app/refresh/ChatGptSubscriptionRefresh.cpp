#include "app/refresh/ChatGptSubscriptionRefresh.h"

#include "app/refresh/FailureTexts.h"
#include "app/refresh/RefreshContext.h"
#include "app/refresh/RefreshFormat.h"
#include "app/refresh/WindowMapping.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/model/CurrencyFX.h"

namespace corvane {

using namespace refresh;

ChatGptSubscriptionRefresh::ChatGptSubscriptionRefresh()
    : ChatGptSubscriptionRefresh([](const std::string& token, const std::string& account) {
          return fetchChatgptUsageResult(token, account);
      }) {}

namespace {
const char* kChatGptAuthText =
    "Could not fetch current usage — token may have expired (~1h TTL) or there are network issues. Reconnect OpenAI.";
const char* kRotationNote =
    "OpenAI session refreshed, but Corvane could not save the rotated credentials. Reconnect OpenAI.";

void chatGptFailure(Provider& provider, const ChatGptUsageFetchResult& result, Date now, RefreshContext& context) {
    const std::string kind = result.errorKind.value_or("provider");
    RefreshContext::logFailure("chatgpt", kind);
    context.audit(chatGPTWebHost, "error");
    dropResetWindows(provider.windowStates, now);
    // The check is the web service's own, so it is named.
    provider.chatgptUsageError = kind == "bot_check"
                                     ? botCheckFailureMessage("ChatGPT")
                                     : subscriptionFailureMessage("OpenAI", kind, kChatGptAuthText, result.message);
}

void chatGptSuccess(Provider& provider, const ChatGptUsageReport& report, std::optional<std::string> rotationNote,
                    Date now, RefreshContext& context) {
    RefreshContext::log(AppLogLevel::notice,
        std::string("chatgpt refresh OK: plan_present=") + flag(present(report.planType)) +
            " primary_present=" + flag(report.primary.has_value()) +
            " secondary_present=" + flag(report.secondary.has_value()) +
            " additional_count=" + std::to_string(report.additionalLimits.size()) +
            " credits_balance_present=" + flag(present(report.creditsBalance)) +
            " reset_count_present=" + flag(report.resetCreditsAvailableCount.has_value()) +
            " reset_details_known=" + flag(report.resetCreditDetailsKnown));
    context.audit(chatGPTWebHost, "ok");
    provider.chatgptUsageError = std::move(rotationNote);
    context.reportSchemaDrift(provider.slug, "OpenAI", report.schemaDriftNotes);
    provider.windowStates = mapChatGPTWindows(report, now);

    if (provider.manualPlanTierOverride) {
        provider.applyManualPlanTierOverride(provider.manualPlanTierOverride);
    } else if (report.planType) {
        if (auto tier = plan_tier::fromChatGPTWHAM(*report.planType)) provider.applyDetectedPlanTier(*tier);
    }

    ExtraUsageState extra;
    extra.enabled = false;
    extra.spentMonthToDateUSD = 0;
    extra.lastUpdatedAt = now;
    extra.extraUsageCurrency = CurrencyFX::normalizedCurrency("USD");
    double balance = 0;
    if (report.creditsUnlimited == std::optional<bool>(true)) {
        extra.sourceNote = "Unlimited plan — no credit cap.";
    } else if (report.creditsHasCredits == std::optional<bool>(true) && report.creditsBalance &&
               isDecimalNumber(*report.creditsBalance, balance)) {
        // The balance counts credits, not dollars.
        extra.sourceNote = std::string(chatGPTWebHost) + " credits — " + formatDecimal(balance, 2) +
                           " credits remaining; cap unavailable, so spend gauge is hidden.";
    } else {
        extra.sourceNote = "No authoritative paid-credit balance for " + report.planType.value_or("unknown") + ".";
    }
    provider.extraUsage = extra;

    QuotaWalletState wallet;
    wallet.bankedResetCount = report.resetCreditsAvailableCount;
    wallet.resetDetailsKnown = report.resetCreditDetailsKnown;
    for (const auto& credit : report.resetCredits) {
        QuotaWalletReset reset;
        reset.resetType = credit.resetType;
        reset.status = credit.status;
        reset.origin = credit.originHint;
        if (credit.grantedAtIso) reset.grantedAt = parseISODate(*credit.grantedAtIso);
        if (credit.expiresAtIso) reset.expiresAt = parseISODate(*credit.expiresAtIso);
        reset.title = credit.title;
        reset.detail = credit.description;
        wallet.resets.push_back(reset);
    }
    wallet.creditsBalance = report.creditsBalance;
    wallet.creditsUnlimited = report.creditsUnlimited;
    wallet.refreshedAt = now;
    wallet.source = chatGPTWebHost;
    provider.quotaWallet = wallet;
}

}  // namespace

refresh::Task<Provider> ChatGptSubscriptionRefresh::refreshChatGPT(Provider provider, Date now,
                                                                   RefreshContext& context) {
    auto accessTokenRead = context.readSecret("chatgpt_access_token");
    RefreshContext::SecretRead tokenRead = co_await accessTokenRead;
    if (tokenRead.error) {
        context.keyringUnreadable(provider, &Provider::chatgptUsageError, chatGPTWebHost, *tokenRead.error);
        co_return provider;
    }
    auto refreshTokenRead = context.readSecret("chatgpt_refresh_token");
    RefreshContext::SecretRead refreshRead = co_await refreshTokenRead;
    auto accountIdRead = context.readSecret("chatgpt_account_id");
    RefreshContext::SecretRead accountRead = co_await accountIdRead;
    const auto token = tokenRead.value;
    const auto refreshToken = refreshRead.error ? std::nullopt : refreshRead.value;
    const auto accountId = accountRead.error ? std::nullopt : accountRead.value;
    RefreshContext::log(AppLogLevel::debug, std::string("chatgpt refresh: token_present=") + flag(present(token)) +
                                 " refresh_present=" + flag(present(refreshToken)) +
                                 " account_id_present=" + flag(present(accountId)));
    if (!present(token)) {
        context.showConnectPlaceholder(provider, &Provider::chatgptUsageError, chatGPTWebHost,
                               "chatgpt refresh: no token - state (a) blank Connect placeholder", "skipped - no token");
        co_return provider;
    }
    provider.takeUp();

    auto fetch = fetchUsage_;
    const std::string account = present(accountId) ? *accountId : std::string();
    auto usageFetch = refresh::hop([fetch, t = *token, account] { return fetch(t, account); });
    ChatGptUsageFetchResult first = co_await usageFetch;
    const bool renew = !first.report && first.errorKind == std::optional<std::string>("auth") && refreshToken &&
                       !trimmed(*refreshToken).empty();
    if (!renew) {
        if (first.report)
            chatGptSuccess(provider, *first.report, std::nullopt, now, context);
        else
            chatGptFailure(provider, first, now, context);
        co_return provider;
    }

    RefreshContext::log(AppLogLevel::debug, "chatgpt refresh: auth failed, attempting silent refresh");
    auto renewal = refresh::hop(
        [renewer = &context.tokenRenewal(), rt = *refreshToken]() -> std::optional<RefreshTokenResult> {
            try {
                return renewer->renew(rt);
            } catch (...) {
                return std::nullopt;
            }
        });
    std::optional<RefreshTokenResult> renewed = co_await renewal;
    if (!renewed) {
        RefreshContext::log(AppLogLevel::debug, "chatgpt refresh: silent token refresh failed");
        chatGptFailure(provider, first, now, context);
        co_return provider;
    }

    const std::string newAccount = renewed->accountId ? trimmed(*renewed->accountId) : std::string();
    std::optional<std::string> rotationNote;
    auto accessTokenWrite = context.writeSecret("chatgpt_access_token", renewed->accessToken);
    bool written = co_await accessTokenWrite;
    if (written && present(renewed->refreshToken)) {
        auto refreshTokenWrite = context.writeSecret("chatgpt_refresh_token", *renewed->refreshToken);
        written = co_await refreshTokenWrite;
    }
    if (written && !newAccount.empty()) {
        auto accountWrite = context.writeSecret("chatgpt_account_id", newAccount);
        written = co_await accountWrite;
    }
    if (!written) {
        RefreshContext::log(AppLogLevel::error, "chatgpt refresh: keychain write after silent refresh failed");
        rotationNote = kRotationNote;
    }

    const std::string retryAccount = !newAccount.empty() ? newAccount : account;
    auto retryFetch = refresh::hop([fetch, t = renewed->accessToken, retryAccount] { return fetch(t, retryAccount); });
    ChatGptUsageFetchResult retry = co_await retryFetch;
    if (retry.report)
        chatGptSuccess(provider, *retry.report, rotationNote, now, context);
    else
        chatGptFailure(provider, retry, now, context);
    co_return provider;
}

}  // namespace corvane
