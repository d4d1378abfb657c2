#include "app/refresh/ClaudeSubscriptionRefresh.h"

#include <algorithm>
#include <cmath>

#include "app/refresh/FailureTexts.h"
#include "app/refresh/RefreshContext.h"
#include "app/refresh/RefreshFormat.h"
#include "app/refresh/WindowMapping.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/connect/ClaudeAiConnect.h"
#include "shared/model/CurrencyFX.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QByteArray>
#include <QUrl>

#include <charconv>
#include <cstdlib>

namespace corvane {

// Named one by one: a using-directive here would reach the files built
// together with this one.
using refresh::botCheckFailureMessage;
using refresh::claudeBrowserReadTimeLimit;
using refresh::claudeRetryPause;
using refresh::claudeTierReadInterval;
using refresh::claudeWebHost;
using refresh::dropResetWindows;
using refresh::endsWith;
using refresh::flag;
using refresh::hop;
using refresh::lowered;
using refresh::mapClaudeWindows;
using refresh::present;
using refresh::subscriptionFailureMessage;
using refresh::Task;

ClaudeSubscriptionRefresh::Calls ClaudeSubscriptionRefresh::Calls::bindings() {
    return {[](const std::string& cookie, const std::string& org) { return fetchClaudeAiUsageResult(cookie, org); },
            [](const std::string& cookie, const std::string& org) {
                return fetchClaudeAiUsageDocumentResult(cookie, org);
            },
            [](const std::string& body) { return inferClaudeAiPlanHint(body); },
            [](const std::string& usage, const std::string& organizations, const std::string& org) {
                return readClaudeAiUsageDocuments(usage, organizations, org);
            }};
}

namespace refresh {

namespace {
std::optional<std::string> testSetting(const char* name) {
    if (CorvaneStorageContext::current().mode() != CorvaneStorageContext::Mode::test) return std::nullopt;
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}
}  // namespace

std::string claudeWebOrigin() {
    std::string origin = testSetting("CORVANE_TEST_CLAUDE_AI_BASE_URL").value_or("https://claude.ai");
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin;
}

std::chrono::milliseconds claudeBrowserReadTimeLimit() {
    if (const auto ms = testSetting("CORVANE_TEST_BROWSER_READ_MS")) {
        long value = 0;
        const auto [end, error] = std::from_chars(ms->data(), ms->data() + ms->size(), value);
        if (error == std::errc() && end == ms->data() + ms->size() && value > 0) return std::chrono::milliseconds(value);
    }
    return claudeBrowserReadLimit;
}

}  // namespace refresh

std::optional<BrowserClaudeSession> claudeSessionFromCookies(const std::vector<WebViewCookie>& cookies,
                                                             const std::string& host) {
    const std::string domain = lowered(host);
    std::optional<std::string> session, org;
    for (const auto& cookie : cookies) {
        const std::string d = lowered(cookie.domain);
        if (!(d == domain || d == "." + domain || endsWith(d, "." + domain))) continue;
        if (!session && cookie.name == "sessionKey") session = cookie.value;
        if (!org && cookie.name == "lastActiveOrg") org = cookie.value;
    }
    if (!present(session) || !present(org)) return std::nullopt;
    return BrowserClaudeSession{*session, *org};
}

namespace {

// The failure path: the windows whose reset has passed go, the others keep
// their last readings; the text says what happened. Until the retry has
// answered, a fresh refusal is not yet called expired; a sign-in already
// said to be expired stays so while its retry waits, since only a
// reconnect mends it (the banner and the row would otherwise come and go
// with every refresh).
void recordClaudeFailure(Provider& provider, const ClaudeAiUsageFetchResult& result, bool retryLater, Date now,
                         RefreshContext& context) {
    const std::string kind = result.errorKind.value_or("provider");
    RefreshContext::logFailure("claude", kind, retryLater ? " retry_in_s=20" : "");
    context.audit(claudeWebHost, "error");
    dropResetWindows(provider.windowStates, now);
    const bool alreadyExpired = provider.hasExpiredSignIn();
    if (retryLater && alreadyExpired) {
        // The expired text stands.
    } else if (retryLater) {
        provider.claudeAiUsageError = "Claude refused the session \u2014 usage may be stale. Will retry automatically.";
    } else if (kind == "bot_check") {
        provider.claudeAiUsageError = botCheckFailureMessage("Claude.ai");
    } else {
        provider.claudeAiUsageError = subscriptionFailureMessage(
            "Claude", kind,
            "Could not fetch current usage \u2014 cookie may have expired or there are network issues. Reconnect "
            "Claude.ai.",
            result.message);
    }
}

}  // namespace

refresh::Task<Provider> ClaudeSubscriptionRefresh::refreshClaude(Provider provider, Date now, RefreshContext& context) {
    auto cookieRead = context.readSecret("claude_ai_session_cookie");
    RefreshContext::SecretRead storedCookie = co_await cookieRead;
    auto orgRead = context.readSecret("claude_ai_org_id");
    RefreshContext::SecretRead storedOrg = co_await orgRead;
    std::optional<std::string> cookie = storedCookie.error ? std::nullopt : storedCookie.value;
    std::optional<std::string> org = storedOrg.error ? std::nullopt : storedOrg.value;

    const auto browser = claudeSessionFromCookies(context.browserCookies().allCookies(), webHost_);
    if (browser && (cookie != browser->sessionCookie || org != browser->orgId)) {
        auto cookieWrite = context.writeSecret("claude_ai_session_cookie", browser->sessionCookie);
        bool orgWritten = false;
        const bool cookieWritten = co_await cookieWrite;
        if (cookieWritten) {
            auto orgWrite = context.writeSecret("claude_ai_org_id", browser->orgId);
            orgWritten = co_await orgWrite;
        }
        if (!cookieWritten || !orgWritten) {
            RefreshContext::log(AppLogLevel::error, "claude refresh: failed to persist browser cookie metadata");
        } else {
            RefreshContext::log(AppLogLevel::debug, "claude refresh: synchronized changed browser session/org metadata");
        }
    }
    if (browser) {
        cookie = browser->sessionCookie;
        org = browser->orgId;
    } else if (const auto& readError = storedCookie.error ? storedCookie.error : storedOrg.error) {
        context.keyringUnreadable(provider, &Provider::claudeAiUsageError, claudeWebHost, *readError);
        co_return provider;
    }
    RefreshContext::log(AppLogLevel::debug,
        std::string("claude refresh: cookie_present=") + flag(present(cookie)) + " org_present=" + flag(present(org)));
    if (!present(cookie) || !present(org)) {
        context.showConnectPlaceholder(provider, &Provider::claudeAiUsageError, claudeWebHost,
                               "claude refresh: no cookie/org - state (a) blank Connect placeholder",
                               "skipped - no session");
        co_return provider;
    }
    provider.takeUp();

    // The organisation list only tells the plan tier, which hardly changes:
    // it is read with the first refresh of a session and then once a day.
    const bool readTier = tierDue(*org, now);
    auto fetch = readTier ? calls_.fetchUsage : calls_.fetchUsageDocument;
    auto call = [fetch, c = *cookie, o = *org] { return fetch(c, o); };
    auto usageFetch = refresh::hop(call);
    ClaudeAiUsageFetchResult result = co_await usageFetch;
    // A refused session may be one the service is still rotating: it is
    // tried once more by a refresh of Claude alone, a pause later, so no
    // other provider waits for it.
    const bool retryLater = !result.report && result.errorKind == std::optional<std::string>("auth") &&
                            !context.isRetry();
    if (retryLater) {
        RefreshContext::log(AppLogLevel::debug, "claude refresh: auth failed, retrying once after short delay");
        context.requestRetry(provider, claudeRetryPause);
    }
    if (result.errorKind == std::optional<std::string>("bot_check")) {
        const bool sessionInProfile = browser && browser->sessionCookie == *cookie && browser->orgId == *org;
        auto pastCheck = readPastBotCheck(std::move(result), *cookie, *org, sessionInProfile, context);
        result = co_await pastCheck;
    }
    if (!result.report) {
        recordClaudeFailure(provider, result, retryLater, now, context);
        co_return provider;
    }
    const auto& report = *result.report;
    if (!ClaudeUsagePayloadPolicy::hasUsableUsage(report.fiveHourUtilization, report.sevenDayUtilization,
                                                  long(report.extraWindows.size()))) {
        RefreshContext::log(AppLogLevel::error, "claude refresh returned no usage windows — treating as degraded session");
        context.audit(claudeWebHost, "empty payload");
        provider.claudeAiUsageError = subscriptionFailureMessage(
            "Claude", "auth", "Claude returned no usage data — the session is likely expired. Reconnect Claude.ai.");
        co_return provider;
    }

    RefreshContext::log(AppLogLevel::notice, std::string("claude refresh OK: five_hour_present=") +
                                 flag(report.fiveHourUtilization.has_value()) +
                                 " seven_day_present=" + flag(report.sevenDayUtilization.has_value()) +
                                 " extra_windows=" + std::to_string(report.extraWindows.size()) +
                                 " extra_enabled=" + flag(report.extraUsageIsEnabled.value_or(false)));
    context.audit(claudeWebHost, "ok");
    provider.claudeAiUsageError.reset();
    context.reportSchemaDrift(provider.slug, "Claude", report.schemaDriftNotes);
    provider.windowStates = mapClaudeWindows(report, now);

    // A list met by the bot check is asked again at the next refresh.
    if (readTier && result.errorKind != std::optional<std::string>("bot_check")) tierReadAt_[*org] = now;
    if (provider.manualPlanTierOverride) {
        provider.applyManualPlanTierOverride(provider.manualPlanTierOverride);
    } else {
        // Without the list the tier it gave last stays; a guess from the
        // usage document would only replace it with a weaker one.
        std::optional<std::string> hint = result.planHint;
        if (!hint && readTier && report.rawBody) hint = calls_.inferPlanHint(*report.rawBody);
        if (hint)
            if (auto tier = plan_tier::fromClaudeAi(*hint)) provider.applyDetectedPlanTier(*tier);
    }

    if (report.extraUsageIsEnabled) {
        if (!report.extraUsageUsedCreditsMinor) {
            if (provider.extraUsage) {
                provider.extraUsage->enabled = *report.extraUsageIsEnabled;
                provider.extraUsage->sourceNote = "Extra usage reading unavailable. Showing the previous reading.";
            }
        } else {
            // Minor units of the currency: cents, or what its decimal places say.
            const auto places = std::clamp<std::int64_t>(report.extraUsageDecimalPlaces, 0, 9);
            const double perMajor = std::pow(10.0, double(places));
            std::optional<double> cap;
            if (report.extraUsageMonthlyLimitMinor) cap = double(*report.extraUsageMonthlyLimitMinor) / perMajor;
            const std::string currency = CurrencyFX::normalizedCurrency(
                report.extraUsageCurrency ? *report.extraUsageCurrency
                                          : provider.extraUsage ? provider.extraUsage->extraUsageCurrency : "USD");
            ExtraUsageState extra;
            extra.enabled = *report.extraUsageIsEnabled;
            extra.monthCapUSD = cap;
            extra.spentMonthToDateUSD = double(*report.extraUsageUsedCreditsMinor) / perMajor;
            extra.lastUpdatedAt = now;
            extra.sourceNote = "claude.ai extra usage. Resets monthly.";
            extra.extraUsageCurrency = currency;
            provider.extraUsage = extra;
        }
    }
    co_return provider;
}

bool ClaudeSubscriptionRefresh::tierDue(const std::string& orgId, Date now) const {
    const auto read = tierReadAt_.find(orgId);
    return read == tierReadAt_.end() || now - read->second >= claudeTierReadInterval || now < read->second;
}

refresh::Task<ClaudeAiUsageFetchResult> ClaudeSubscriptionRefresh::readPastBotCheck(
    ClaudeAiUsageFetchResult fromConnector, std::string sessionCookie, std::string orgId, bool sessionInProfile,
    RefreshContext& context) {
    RefreshContext::log(AppLogLevel::debug,
                        fromConnector.report
                            ? "claude refresh: the organisation list met claude.ai's bot check; reading it through the "
                              "embedded browser"
                            : "claude refresh: claude.ai answered with its bot check; reading usage through the embedded "
                              "browser");
    const QString org = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(orgId)));
    BrowserDocumentReader::Request request;
    request.urls = {webOrigin_ + "/api/organizations/" + org.toStdString() + "/usage", webOrigin_ + "/api/organizations"};
    // A session the profile does not hold yet (a pasted cookie) goes into
    // it for the service; the profile's own is left as the service set it.
    if (!sessionInProfile) {
        const std::string domain = "." + QUrl(QString::fromStdString(webOrigin_)).host().toStdString();
        request.cookies = {{"sessionKey", sessionCookie, domain}, {"lastActiveOrg", orgId, domain}};
    }
    request.timeLimit = claudeBrowserReadTimeLimit();
    auto read = context.readThroughBrowser(std::move(request));
    BrowserDocumentReader::Outcome outcome = co_await read;
    if (outcome.bodies.empty() || !outcome.bodies.front()) {
        RefreshContext::log(AppLogLevel::debug, "claude refresh: embedded browser read failed: " + outcome.problem);
        co_return fromConnector;
    }
    auto readDocuments = calls_.readDocuments;
    const std::string organizations = outcome.bodies.size() > 1 ? outcome.bodies[1].value_or("") : "";
    auto reading = refresh::hop([readDocuments, usage = *outcome.bodies.front(), organizations, orgId] {
        return readDocuments(usage, organizations, orgId);
    });
    ClaudeAiUsageFetchResult viaBrowser = co_await reading;
    if (!viaBrowser.report) {
        RefreshContext::log(AppLogLevel::error, "claude refresh: the usage document the embedded browser read was not "
                                                "readable: kind=" + viaBrowser.errorKind.value_or("provider"));
        co_return fromConnector;
    }
    RefreshContext::log(AppLogLevel::debug,
                        std::string("claude refresh: read through the embedded browser: organizations_present=") +
                            flag(!organizations.empty()));
    co_return viaBrowser;
}

}  // namespace corvane
