#include "app/refresh/UsageRefresher.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <sstream>

#include <QLocale>

#include "app/refresh/UsageRefreshSingleFlight.h"
#include "platform/base/system_log.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/model/CurrencyFX.h"
#include "shared/shell/AppLog.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace refresh {

namespace {

constexpr const char* kCategory = "refresh";

void log(AppLogLevel level, const std::string& message) { AppLog::log(level, message, kCategory); }
const char* flag(bool on) { return on ? "true" : "false"; }
bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

std::string trimmed(const std::string& text) {
    const char* space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string lowered(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Windows whose reset time has come are dropped after a failed read.
void dropResetWindows(std::map<std::string, UsageState>& windows, Date now) {
    for (auto it = windows.begin(); it != windows.end();) {
        if (it->second.resetAt && *it->second.resetAt <= now)
            it = windows.erase(it);
        else
            ++it;
    }
}

// The one-window rule shared by both mappings. A non-finite reading makes no
// window: it cannot be shown or truncated.
std::optional<UsageState> makeWindow(double reading, const std::optional<std::string>& resetText,
                                     const std::string& usageNoteHead, const std::string& resetNote, Date now) {
    if (!std::isfinite(reading)) return std::nullopt;
    UsageState state;
    if (resetText) state.resetAt = parseISODate(*resetText);
    state.lastReadAt = now;
    state.confidence = Confidence::official;
    if (state.resetAt && *state.resetAt <= now) {
        state.current = 0;
        state.directPercent = 0;
        state.sourceNote = resetNote;
    } else {
        const double limit = 9.2e18;
        state.current = std::int64_t(std::trunc(std::clamp(reading, -limit, limit)));
        state.directPercent = reading / 100;
        state.sourceNote = usageNoteHead + std::to_string(state.current) + "% used.";
    }
    return state;
}

bool isDecimalNumber(const std::string& text, double& value) {
    static const std::regex pattern(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)");
    if (!std::regex_match(text, pattern)) return false;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

// ================= failure texts =================

std::string errorMessage(const std::string& kind, const std::string& providerName,
                         const std::optional<std::string>& detail) {
    if (kind == "auth") return "auth insufficient or expired — reconnect " + providerName + " with a billing/admin key";
    if (kind == "network") return "network error — check your connection and retry";
    if (kind == "parse") return "response parse error — " + providerName + " returned an unsupported data shape";
    if (kind == "missing_credential") return "missing credential — reconnect " + providerName;
    return detail ? *detail : "provider error — retry or reconnect";
}

std::string subscriptionFailureMessage(const std::string& providerName, const std::string& kind,
                                       const std::string& detail) {
    if (kind == "auth") return detail;
    if (kind == "parse") return providerName + " returned unexpected data — usage may be stale. An app update may be needed.";
    if (kind == "network") return "Network issue — will retry automatically.";
    if (kind == "missing_credential") return "Missing " + providerName + " credentials — reconnect " + providerName + ".";
    return providerName + " service issue — usage may be stale. Will retry automatically.";
}

// ================= schema drift =================

namespace {
std::set<std::string>& reportedSlugs() {
    static std::set<std::string> slugs;
    return slugs;
}
}  // namespace

void resetSchemaDriftSession() { reportedSlugs().clear(); }

std::string appVersionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    return shortVersion.value_or("?") + "+" + build.value_or("?");
}

std::string schemaDriftFingerprint(const std::string& slug, const std::vector<std::string>& notes,
                                   const std::string& appVersion) {
    auto sorted = notes;
    std::sort(sorted.begin(), sorted.end());
    std::string joined = slug + '\x1f' + appVersion;
    for (const auto& note : sorted) joined += '\x1f' + note;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : joined) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    std::ostringstream out;
    out << std::hex << hash;
    return out.str();
}

bool recordSchemaDriftFingerprint(const std::string& fingerprint, platform::UserDefaults& defaults) {
    const QString key = QString::fromUtf8(schemaDriftDefaultsKey);
    QStringList stored = defaults.stringListValue(key).value_or(QStringList{});
    const QString entry = QString::fromStdString(fingerprint);
    if (stored.contains(entry)) return false;
    stored.append(entry);
    while (stored.size() > int(schemaDriftFingerprintLimit)) stored.removeFirst();
    defaults.setStringList(key, stored);
    return true;
}

void reportSchemaDrift(const std::string& slug, const std::string& providerName, const std::vector<std::string>& notes,
                       const std::string& version) {
    if (notes.empty()) return;
    if (!reportedSlugs().insert(slug).second) return;
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    if (!recordSchemaDriftFingerprint(schemaDriftFingerprint(slug, notes, version), defaults)) return;
    std::string sample;
    for (std::size_t i = 0; i < notes.size() && i < 8; ++i) sample += (i ? "; " : "") + notes[i];
    log(AppLogLevel::error, "schema_drift provider=" + providerName + " notes_count=" + std::to_string(notes.size()) +
                                " sample=" + sample);
}

// ================= dates, numbers =================

std::optional<Date> parseISODate(const std::string& text) {
    // Internet date-time: dashes, colons, a T, an optional fraction, Z or a zone with a colon.
    static const std::regex form(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)");
    if (!std::regex_match(text, form)) return std::nullopt;
    return parseIsoDate(text);
}

std::string formatDecimal(double value, int digits) {
    if (!std::isfinite(value)) value = 0;
    digits = std::clamp(digits, 0, 2);
    if (auto text = CurrencyFX::decimalString(value, digits, false, QLocale())) return *text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    std::string out = buffer;
    if (digits >= 1 && out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    return out;
}

// ================= window mapping =================

std::string chatGPTLimitDisplayName(const std::string& name) {
    if (name == "codex_other") return "Codex Spark";
    if (name == "codex") return "Codex";
    if (name == "gpt5_thinking") return "GPT-5.5 Thinking";
    if (name == "gpt5") return "GPT-5.5";
    if (name == "additional") return "Additional limit";
    std::string out = name;
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::map<std::string, UsageState> mapChatGPTWindows(const ChatGptUsageReport& report, Date now) {
    std::map<std::string, UsageState> windows;
    const std::string host = chatGPTWebHost;
    auto put = [&](const ChatGptWindow& w, const std::string& label, const std::string& key, const std::string& name) {
        const std::string head = host + " wham/usage — " + name + " (" + w.windowLabel + ")";
        auto state = makeWindow(w.usedPercent, w.resetAtIso, head + ", ",
                                head + ", window reset — tap Refresh to update.", now);
        if (!state) return;
        state->windowKey = key;
        state->limitWindowSeconds = w.limitWindowSeconds;
        windows[label] = *state;
    };
    if (report.primary) put(*report.primary, "Current session (" + report.primary->windowLabel + ")", "primary", "primary");
    if (report.secondary) put(*report.secondary, "Weekly · All models", "secondary", "secondary");
    for (const auto& limit : report.additionalLimits) {
        const std::string name = !limit.limitName.empty()        ? limit.limitName
                                 : !limit.meteredFeature.empty() ? limit.meteredFeature
                                                                 : "additional";
        const std::string display = chatGPTLimitDisplayName(name);
        if (limit.primary) put(*limit.primary, display + " (" + limit.primary->windowLabel + ")", name, name);
        if (limit.secondary) put(*limit.secondary, display + " weekly", name, name);
    }
    return windows;
}

std::optional<std::string> normalizedClaudeWindowKey(const std::string& key) {
    std::string text = trimmed(key);
    if (text.empty()) return std::nullopt;
    text = lowered(text);
    for (char from : {'-', '.', ' '}) std::replace(text.begin(), text.end(), from, '_');
    for (auto pair = text.find("__"); pair != std::string::npos; pair = text.find("__")) text.erase(pair, 1);
    const auto first = text.find_first_not_of('_');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of('_') - first + 1);
}

std::map<std::string, UsageState> mapClaudeWindows(const ClaudeAiUsageReport& r, Date now) {
    struct Fixed {
        const std::optional<double>& reading;
        const std::optional<std::string>& reset;
        const char* label;
        const char* key;
        std::int64_t seconds;
        const char* words;
    };
    const Fixed fixed[] = {
        {r.fiveHourUtilization, r.fiveHourResetsAtIso, "Current session (5h)", "five_hour", 18000, "session"},
        {r.sevenDayUtilization, r.sevenDayResetsAtIso, "Weekly · All models", "seven_day", 604800, "weekly"},
        {r.sevenDaySonnetUtilization, r.sevenDaySonnetResetsAtIso, "Weekly · Sonnet only", "seven_day_sonnet", 604800,
         "Sonnet weekly"},
        {r.sevenDayOpusUtilization, r.sevenDayOpusResetsAtIso, "Weekly · Opus", "seven_day_opus", 604800, "Opus weekly"},
        {r.sevenDayOmeletteUtilization, r.sevenDayOmeletteResetsAtIso, "Weekly · Claude Design", "seven_day_omelette",
         604800, "Claude Design weekly"},
        {r.sevenDayCoworkUtilization, r.sevenDayCoworkResetsAtIso, "Weekly · Cowork", "seven_day_cowork", 604800,
         "Cowork weekly"},
        {r.sevenDayOauthAppsUtilization, r.sevenDayOauthAppsResetsAtIso, "Weekly · OAuth apps", "seven_day_oauth_apps",
         604800, "OAuth apps weekly"},
    };
    std::map<std::string, UsageState> windows;
    for (const auto& f : fixed) {
        if (!f.reading) continue;
        const std::string words = f.words;
        auto state = makeWindow(*f.reading, f.reset, "claude.ai " + words + " — ",
                                "claude.ai " + words + " — window reset — tap Refresh to update.", now);
        if (!state) continue;
        state->windowKey = f.key;
        state->limitWindowSeconds = f.seconds;
        windows[f.label] = *state;
    }
    for (const auto& extra : r.extraWindows) {
        if (windows.count(extra.label) || !extra.utilization) continue;
        auto state = makeWindow(*extra.utilization, extra.resetsAtIso, "claude.ai " + extra.label + " — ",
                                "claude.ai " + extra.label + " — window reset — tap Refresh to update.", now);
        if (!state) continue;
        state->windowKey = normalizedClaudeWindowKey(extra.key);
        state->scopeModelDisplayName = extra.scopeModelDisplayName;
        windows[extra.label] = *state;
    }
    return windows;
}

// ================= API accounts =================

std::optional<std::string> costConnectorName(const std::string& slug) {
    std::string name = endsWith(slug, "-api") ? slug.substr(0, slug.size() - 4) : slug;
    if (name == "openai" || name == "anthropic" || name == "openrouter") return name;
    return std::nullopt;
}

// ================= Claude =================

std::optional<BrowserClaudeSession> claudeSessionFromCookies(const std::vector<WebViewCookie>& cookies) {
    const std::string domain = claudeWebDomain;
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

// ================= usage truth =================

namespace {
UsageTruthV2LegacyAdapter::BuildOutcome outcomeOf(const UsageTruthV2BuildResult& result) {
    using Outcome = UsageTruthV2LegacyAdapter::BuildOutcome;
    if (auto built = std::get_if<UsageTruthV2BuildResult::Built>(&result.value)) return Outcome::built(built->rawJson);
    if (std::holds_alternative<UsageTruthV2BuildResult::NoProjectableContent>(result.value))
        return Outcome::noProjectableContent();
    return Outcome::invalid();
}
}  // namespace

UsageTruthV2LegacyAdapter::BuildOutcome makeUsageTruthV2(const std::string& legacyStateJson,
                                                         const std::string& snapshotContentAtIso,
                                                         const std::string& snapshotTransportAtIso) {
    return outcomeOf(RefreshCoreCalls::bindings().buildUsageTruth(legacyStateJson, snapshotContentAtIso,
                                                                  snapshotTransportAtIso));
}

// ================= merge, walk, finish =================

std::vector<Provider> mergeRefreshedFields(const std::vector<Provider>& current, const std::vector<Provider>& results,
                                           const std::vector<Provider>& refreshedFrom) {
    std::vector<Provider> merged;
    for (const auto& result : results) {
        auto live = std::find_if(current.begin(), current.end(), [&](const Provider& p) { return p.id() == result.id(); });
        if (live == current.end()) continue;  // removed while the refresh ran
        Provider record = *live;
        record.windowStates = result.windowStates;
        record.extraUsage = result.extraUsage;
        record.quotaWallet = result.quotaWallet;
        record.apiSpendMTD = result.apiSpendMTD;
        record.apiSpendFetchedAt = result.apiSpendFetchedAt;
        record.apiSpendError = result.apiSpendError;
        record.claudeAiUsageError = result.claudeAiUsageError;
        record.chatgptUsageError = result.chatgptUsageError;
        // Plan and price only when the refresh itself changed them, so a price
        // the user set meanwhile is not reverted.
        auto before = std::find_if(refreshedFrom.begin(), refreshedFrom.end(),
                                   [&](const Provider& p) { return p.id() == result.id(); });
        const bool planChanged = before == refreshedFrom.end() || before->planTier != result.planTier ||
                                 before->monthlyPriceUSD != result.monthlyPriceUSD ||
                                 before->priceCurrency != result.priceCurrency ||
                                 before->monthlyPriceSource != result.monthlyPriceSource;
        if (planChanged) {
            record.planTier = result.planTier;
            record.monthlyPriceUSD = result.monthlyPriceUSD;
            record.priceCurrency = result.priceCurrency;
            record.monthlyPriceSource = result.monthlyPriceSource;
        }
        merged.push_back(std::move(record));
    }
    return merged;
}

}  // namespace refresh

using namespace refresh;

UsageRefresher::UsageRefresher(RefreshDependencies dependencies) : deps_(std::move(dependencies)) {}

void UsageRefresher::audit(const char* host, const std::string& outcome) {
    refresh::postToMain([auditLog = &deps_.audit, host = std::string(host), outcome] {
        auditLog->record(host, auditPurpose, outcome);
    });
}

refresh::HopAwaiter<UsageRefresher::SecretRead> UsageRefresher::readSecret(std::string key) {
    return refresh::hop([secrets = &deps_.secrets, key]() -> SecretRead {
        SecretRead out;
        try {
            out.value = secrets->read(key);
        } catch (const std::exception& error) {
            out.error = error.what();
        } catch (...) {
            out.error = "unknown keychain error";
        }
        return out;
    });
}

refresh::HopAwaiter<bool> UsageRefresher::writeSecret(std::string key, std::string value) {
    return refresh::hop([secrets = &deps_.secrets, key, value]() -> bool {
        try {
            secrets->write(key, value);
            return true;
        } catch (...) {
            return false;
        }
    });
}

void UsageRefresher::reportSchemaDrift(const std::string& slug, const std::string& providerName,
                                       const std::vector<std::string>& notes) {
    refresh::reportSchemaDrift(slug, providerName, notes,
                               appVersionString(deps_.bundleShortVersion, deps_.bundleVersion));
}

// Without credentials a subscription shows the blank Connect placeholder:
// no windows, no extra usage, no error.
void UsageRefresher::showConnectPlaceholder(Provider& provider, std::optional<std::string> Provider::*usageError,
                                            const char* host, const std::string& logLine,
                                            const std::string& auditOutcome) {
    log(AppLogLevel::info, logLine);
    audit(host, auditOutcome);
    provider.windowStates.clear();
    provider.extraUsage.reset();
    (provider.*usageError).reset();
}

refresh::Task<ConnectionTestResult> UsageRefresher::testAPIKeyConnection(std::string providerSlug, std::string apiKey) {
    auto call = deps_.core.testApiKey;
    auto connectionTest = refresh::hop([call, providerSlug, apiKey] { return call(providerSlug, apiKey); });
    co_return co_await connectionTest;
}

refresh::Task<Provider> UsageRefresher::refreshAPIProvider(Provider provider, Date now) {
    const auto connector = costConnectorName(provider.slug);
    if (!connector) co_return provider;
    const char* host = *connector == "openai" ? openAIAPIHost : *connector == "anthropic" ? anthropicAPIHost
                                                                                          : openRouterAPIHost;
    if (!provider.vaultKey) {
        audit(host, "skipped - no key");
        co_return provider;
    }
    std::optional<std::string> key;
    auto ownKeyRead = readSecret(*provider.vaultKey);
    SecretRead own = co_await ownKeyRead;
    std::optional<std::string> keychainError = own.error;
    if (!keychainError) {
        if (present(own.value)) {
            key = own.value;
        } else if (*connector == "openai") {
            auto fallbackKeyRead = readSecret("openai_api_key");
            SecretRead fallback = co_await fallbackKeyRead;
            keychainError = fallback.error;
            if (!keychainError && present(fallback.value)) key = fallback.value;
        }
    }
    if (keychainError) {
        audit(host, "error");
        provider.apiSpendError = "Keychain: " + *keychainError;
        co_return provider;
    }
    if (!key) {
        audit(host, "skipped - no key");
        provider.apiSpendMTD.reset();
        provider.apiSpendError.reset();
        co_return provider;
    }
    auto& core = deps_.core;
    auto fetch = *connector == "openai" ? core.fetchOpenaiCost
                 : *connector == "anthropic" ? core.fetchAnthropicCost : core.fetchOpenrouterCost;
    auto costFetch = refresh::hop([fetch, secret = *key] { return fetch(secret); });
    CostFetchAttempt attempt = co_await costFetch;
    if (attempt.result) {
        audit(host, "ok");
        const auto& result = *attempt.result;
        const bool monthToDate = result.periodKind == "month_to_date_utc";
        if (monthToDate && std::isfinite(result.totalUsd)) {
            provider.apiSpendMTD = result.totalUsd;
            provider.apiSpendError.reset();
        } else if (monthToDate) {
            // A total that is not a number cannot be shown as spend.
            provider.apiSpendMTD.reset();
            provider.apiSpendError = errorMessage("parse", provider.displayName, std::nullopt);
        } else {
            provider.apiSpendMTD.reset();
            provider.apiSpendError = "OpenRouter account-lifetime usage: $" + formatDecimal(result.totalUsd, 2) +
                                     ". Monthly spend is not exposed by this endpoint.";
        }
        provider.apiSpendFetchedAt = now;
        reportSchemaDrift(provider.slug, *connector, result.schemaDriftNotes);
    } else {
        audit(host, "error");
        provider.apiSpendError = errorMessage(attempt.errorKind.value_or("provider"), provider.displayName, attempt.message);
    }
    co_return provider;
}

refresh::Task<Provider> UsageRefresher::refreshClaude(Provider provider, Date now) {
    auto cookieRead = readSecret("claude_ai_session_cookie");
    SecretRead storedCookie = co_await cookieRead;
    auto orgRead = readSecret("claude_ai_org_id");
    SecretRead storedOrg = co_await orgRead;
    std::optional<std::string> cookie = storedCookie.error ? std::nullopt : storedCookie.value;
    std::optional<std::string> org = storedOrg.error ? std::nullopt : storedOrg.value;

    const auto browser = claudeSessionFromCookies(deps_.cookies.allCookies());
    if (browser && (cookie != browser->sessionCookie || org != browser->orgId)) {
        auto cookieWrite = writeSecret("claude_ai_session_cookie", browser->sessionCookie);
        bool orgWritten = false;
        const bool cookieWritten = co_await cookieWrite;
        if (cookieWritten) {
            auto orgWrite = writeSecret("claude_ai_org_id", browser->orgId);
            orgWritten = co_await orgWrite;
        }
        if (!cookieWritten || !orgWritten) {
            log(AppLogLevel::error, "claude refresh: failed to persist browser cookie metadata");
        } else {
            log(AppLogLevel::notice, "claude refresh: synchronized changed browser session/org metadata");
        }
    }
    if (browser) {
        cookie = browser->sessionCookie;
        org = browser->orgId;
    }
    log(AppLogLevel::notice,
        std::string("claude refresh: cookie_present=") + flag(present(cookie)) + " org_present=" + flag(present(org)));
    if (!present(cookie) || !present(org)) {
        showConnectPlaceholder(provider, &Provider::claudeAiUsageError, claudeWebHost,
                               "claude refresh: no cookie/org - blank Connect placeholder",
                               "skipped - no session");
        co_return provider;
    }

    auto fetch = deps_.core.fetchClaude;
    auto call = [fetch, c = *cookie, o = *org] { return fetch(c, o); };
    auto usageFetch = refresh::hop(call);
    ClaudeAiUsageFetchResult result = co_await usageFetch;
    if (!result.report && result.errorKind == std::optional<std::string>("auth")) {
        log(AppLogLevel::notice, "claude refresh: auth failed, retrying once after short delay");
        auto retryPause = refresh::pause(deps_.pauses, claudeRetryPause);
        co_await retryPause;
        auto retryFetch = refresh::hop(call);
        result = co_await retryFetch;
    }

    if (!result.report) {
        const std::string kind = result.errorKind.value_or("provider");
        log(kind == "network" ? AppLogLevel::notice : AppLogLevel::error, "claude refresh failed: kind=" + kind);
        audit(claudeWebHost, "error");
        dropResetWindows(provider.windowStates, now);
        provider.claudeAiUsageError = subscriptionFailureMessage(
            "Claude", kind,
            "Could not fetch current usage — cookie may have expired or there are network issues. Reconnect Claude.ai.");
        co_return provider;
    }
    const auto& report = *result.report;
    if (!report.fiveHourUtilization && !report.sevenDayUtilization && report.extraWindows.empty()) {
        log(AppLogLevel::error, "claude refresh returned no usage windows — treating as degraded session");
        audit(claudeWebHost, "empty payload");
        provider.claudeAiUsageError = subscriptionFailureMessage(
            "Claude", "auth", "Claude returned no usage data — the session is likely expired. Reconnect Claude.ai.");
        co_return provider;
    }

    log(AppLogLevel::notice, std::string("claude refresh OK: five_hour_present=") +
                                 flag(report.fiveHourUtilization.has_value()) +
                                 " seven_day_present=" + flag(report.sevenDayUtilization.has_value()) +
                                 " extra_windows=" + std::to_string(report.extraWindows.size()) +
                                 " extra_enabled=" + flag(report.extraUsageIsEnabled.value_or(false)));
    audit(claudeWebHost, "ok");
    provider.claudeAiUsageError.reset();
    reportSchemaDrift(provider.slug, "Claude", report.schemaDriftNotes);
    provider.windowStates = mapClaudeWindows(report, now);

    if (provider.manualPlanTierOverride) {
        provider.applyManualPlanTierOverride(provider.manualPlanTierOverride);
    } else {
        std::optional<std::string> hint = result.planHint;
        if (!hint && report.rawBody) hint = deps_.core.inferClaudePlanHint(*report.rawBody);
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
            std::optional<double> cap;
            if (report.extraUsageMonthlyLimitMinor) cap = double(*report.extraUsageMonthlyLimitMinor) / 100;
            const std::string currency = CurrencyFX::normalizedCurrency(
                report.extraUsageCurrency ? *report.extraUsageCurrency
                                          : provider.extraUsage ? provider.extraUsage->extraUsageCurrency : "USD");
            ExtraUsageState extra;
            extra.enabled = *report.extraUsageIsEnabled;
            extra.monthCapUSD = cap;
            extra.spentMonthToDateUSD = double(*report.extraUsageUsedCreditsMinor) / 100;
            extra.lastUpdatedAt = now;
            extra.sourceNote = "claude.ai extra usage. Resets monthly.";
            extra.extraUsageCurrency = currency;
            provider.extraUsage = extra;
        }
    }
    co_return provider;
}

// ================= ChatGPT =================

namespace {
const char* kChatGptAuthText =
    "Could not fetch current usage — token may have expired (~1h TTL) or there are network issues. Reconnect OpenAI.";
const char* kRotationNote =
    "OpenAI session refreshed, but Corvane could not save the rotated credentials. Reconnect OpenAI.";
}  // namespace

void UsageRefresher::chatGptFailure(Provider& provider, const ChatGptUsageFetchResult& result, Date now) {
    const std::string kind = result.errorKind.value_or("provider");
    log(kind == "network" ? AppLogLevel::notice : AppLogLevel::error, "chatgpt refresh failed: kind=" + kind);
    audit(chatGPTWebHost, "error");
    dropResetWindows(provider.windowStates, now);
    provider.chatgptUsageError = subscriptionFailureMessage("OpenAI", kind, kChatGptAuthText);
}

void UsageRefresher::chatGptSuccess(Provider& provider, const ChatGptUsageReport& report, std::optional<std::string> rotationNote,
                    Date now) {
    log(AppLogLevel::notice,
        std::string("chatgpt refresh OK: plan_present=") + flag(present(report.planType)) +
            " primary_present=" + flag(report.primary.has_value()) +
            " secondary_present=" + flag(report.secondary.has_value()) +
            " additional_count=" + std::to_string(report.additionalLimits.size()) +
            " credits_balance_present=" + flag(present(report.creditsBalanceUsd)) +
            " reset_count_present=" + flag(report.resetCreditsAvailableCount.has_value()) +
            " reset_details_known=" + flag(report.resetCreditDetailsKnown));
    audit(chatGPTWebHost, "ok");
    provider.chatgptUsageError = std::move(rotationNote);
    reportSchemaDrift(provider.slug, "OpenAI", report.schemaDriftNotes);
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
    } else if (report.creditsHasCredits == std::optional<bool>(true) && report.creditsBalanceUsd &&
               isDecimalNumber(*report.creditsBalanceUsd, balance)) {
        extra.sourceNote = std::string(chatGPTWebHost) + " credits — $" + formatDecimal(balance, 2) +
                           " remaining; cap unavailable, so spend gauge is hidden.";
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
    wallet.creditBalanceUSD = report.creditsBalanceUsd;
    wallet.creditsUnlimited = report.creditsUnlimited;
    wallet.refreshedAt = now;
    wallet.source = chatGPTWebHost;
    provider.quotaWallet = wallet;
}

refresh::Task<Provider> UsageRefresher::refreshChatGPT(Provider provider, Date now) {
    auto accessTokenRead = readSecret("chatgpt_access_token");
    SecretRead tokenRead = co_await accessTokenRead;
    auto refreshTokenRead = readSecret("chatgpt_refresh_token");
    SecretRead refreshRead = co_await refreshTokenRead;
    auto accountIdRead = readSecret("chatgpt_account_id");
    SecretRead accountRead = co_await accountIdRead;
    const auto token = tokenRead.error ? std::nullopt : tokenRead.value;
    const auto refreshToken = refreshRead.error ? std::nullopt : refreshRead.value;
    const auto accountId = accountRead.error ? std::nullopt : accountRead.value;
    log(AppLogLevel::notice, std::string("chatgpt refresh: token_present=") + flag(present(token)) +
                                 " refresh_present=" + flag(present(refreshToken)) +
                                 " account_id_present=" + flag(present(accountId)));
    if (!present(token)) {
        showConnectPlaceholder(provider, &Provider::chatgptUsageError, chatGPTWebHost,
                               "chatgpt refresh: no token - blank Connect placeholder", "skipped - no token");
        co_return provider;
    }

    auto fetch = deps_.core.fetchChatgpt;
    const std::string account = present(accountId) ? *accountId : std::string();
    auto usageFetch = refresh::hop([fetch, t = *token, account] { return fetch(t, account); });
    ChatGptUsageFetchResult first = co_await usageFetch;
    const bool renew = !first.report && first.errorKind == std::optional<std::string>("auth") && refreshToken &&
                       !trimmed(*refreshToken).empty();
    if (!renew) {
        if (first.report)
            chatGptSuccess(provider, *first.report, std::nullopt, now);
        else
            chatGptFailure(provider, first, now);
        co_return provider;
    }

    log(AppLogLevel::notice, "chatgpt refresh: auth failed, attempting silent refresh");
    auto renewal = refresh::hop(
        [renewer = &deps_.tokenRenewal, rt = *refreshToken]() -> std::optional<RefreshTokenResult> {
            try {
                return renewer->renew(rt);
            } catch (...) {
                return std::nullopt;
            }
        });
    std::optional<RefreshTokenResult> renewed = co_await renewal;
    if (!renewed) {
        log(AppLogLevel::error, "chatgpt refresh: silent token refresh failed");
        chatGptFailure(provider, first, now);
        co_return provider;
    }

    const std::string newAccount = renewed->accountId ? trimmed(*renewed->accountId) : std::string();
    std::optional<std::string> rotationNote;
    auto accessTokenWrite = writeSecret("chatgpt_access_token", renewed->accessToken);
    bool written = co_await accessTokenWrite;
    if (written && present(renewed->refreshToken)) {
        auto refreshTokenWrite = writeSecret("chatgpt_refresh_token", *renewed->refreshToken);
        written = co_await refreshTokenWrite;
    }
    if (written && !newAccount.empty()) {
        auto accountWrite = writeSecret("chatgpt_account_id", newAccount);
        written = co_await accountWrite;
    }
    if (!written) {
        log(AppLogLevel::error, "chatgpt refresh: keychain write after silent refresh failed");
        rotationNote = kRotationNote;
    }

    const std::string retryAccount = !newAccount.empty() ? newAccount : account;
    auto retryFetch = refresh::hop([fetch, t = renewed->accessToken, retryAccount] { return fetch(t, retryAccount); });
    ChatGptUsageFetchResult retry = co_await retryFetch;
    if (retry.report)
        chatGptSuccess(provider, *retry.report, rotationNote, now);
    else
        chatGptFailure(provider, retry, now);
    co_return provider;
}

// ================= spend snapshot =================

SpendSnapshot UsageRefresher::makeSpendSnapshot(const ProviderStore& store,
                                                const std::map<std::string, double>& previousPercents,
                                                std::optional<double> elapsedSinceLastReading) const {
    const auto& privacy = store.privacy();
    const bool costsHidden = privacy.hideCosts || privacy.hideOnWidget;
    const bool budgetHidden = privacy.hideBudget || privacy.hideOnWidget;
    const std::string currency = CurrencyFX::displayCurrency();
    const auto& menuBar = deps_.menuBar;
    auto convert = [&](double amount, const std::string& from) { return CurrencyFX::convert(amount, from, currency); };

    std::vector<SpendSnapshot::SnapshotProvider> providers;
    for (const auto& p : store.providers()) {
        SpendSnapshot::SnapshotProvider::Init init;
        init.slug = p.slug;
        init.displayName = p.displayName;
        init.kind = p.kind == ProviderKind::api ? "api" : "subscription";
        init.monthlyPriceUSD = costsHidden ? 0 : p.monthlyPriceInDisplayCurrency(currency);
        init.monthlyPriceSource = costsHidden ? MonthlyPriceSource::userConfirmed : p.monthlyPriceSource;
        if (costsHidden)
            init.apiSpendMTD = 0;
        else if (p.apiSpendMTD)
            init.apiSpendMTD = convert(*p.apiSpendMTD, "USD");
        if (costsHidden) {
            init.extraUsageSpentMTD = 0;
            init.extraUsageCapUSD = 0;
        } else if (p.extraUsage) {
            init.extraUsageSpentMTD = convert(p.extraUsage->spentMonthToDateUSD, p.extraUsage->extraUsageCurrency);
            if (p.extraUsage->monthCapUSD)
                init.extraUsageCapUSD = convert(*p.extraUsage->monthCapUSD, p.extraUsage->extraUsageCurrency);
        }
        init.quotaWallet = p.quotaWallet;
        if (costsHidden && init.quotaWallet) init.quotaWallet->creditBalanceUSD.reset();
        init.isActive = p.kind == ProviderKind::api ? (p.enabled && p.apiSpendMTD.has_value()) : !p.windowStates.empty();
        init.isStale = p.claudeAiUsageError.has_value() || p.chatgptUsageError.has_value();

        std::vector<SpendSnapshot::SnapshotWindow> windows;
        for (const auto& [label, state] : p.windowStates) {
            SpendSnapshot::SnapshotWindow::Init w;
            w.label = label;
            w.percent = p.windowPercentForSnapshot(label, state);
            if (!std::isfinite(w.percent)) w.percent = 0;
            w.resetAt = state.resetAt;
            w.sourceNote = state.sourceNote;
            w.windowKey = state.windowKey;
            w.limitWindowSeconds = state.limitWindowSeconds;
            w.lastReadAt = state.lastReadAt;
            auto previous = previousPercents.find(p.slug + "|" + label);
            if (previous != previousPercents.end() && elapsedSinceLastReading)
                w.forecastEtaSeconds = deps_.forecast.etaSeconds(w.percent, previous->second, *elapsedSinceLastReading);
            windows.emplace_back(w);
        }
        std::stable_sort(windows.begin(), windows.end(),
                         [](const auto& a, const auto& b) { return a.label() < b.label(); });
        init.windows = std::move(windows);
        providers.emplace_back(std::move(init));
    }

    SpendSnapshot::Init snapshot;
    snapshot.monthlySpend = costsHidden ? 0 : store.monthlySpend();
    snapshot.monthlyBudgetUSD = budgetHidden ? 0 : CurrencyFX::convert(store.monthlyBudgetUSD(), "USD", currency);
    snapshot.displayCurrency = CurrencyFX::normalizedCurrency(currency);
    snapshot.fxApplied = costsHidden ? false : ProviderStore::monthlySpendUsesApproximateFX(store.providers(), currency);
    snapshot.budgetMonitoringEnabled = budgetHidden ? false : store.budgetMonitoringEnabled();
    snapshot.providers = std::move(providers);
    if (const auto& change = menuBar.mostRecentlyChanged())
        snapshot.mostRecentChange = SpendSnapshot::SnapshotChange(
            {change->slug, change->window, std::nullopt, change->deltaPct, change->currentPct});
    snapshot.menuBarPreviousPercents = previousPercents;
    snapshot.usageChangedAt = menuBar.usageChangedAt();
    snapshot.recentLimitRenewals = store.recentLimitRenewals();
    snapshot.writtenAt = dateNow();
    return SpendSnapshot(std::move(snapshot));
}

refresh::Task<void> UsageRefresher::finishRefresh(std::vector<Provider> results, std::map<std::string, double> previousPercents,
                                  Date observedAt, std::vector<Provider> refreshedFrom) {
    auto& store = deps_.store;
    auto& menuBar = deps_.menuBar;
    if (refreshedFrom.empty()) refreshedFrom = results;

    store.applyCompletedRefresh(mergeRefreshedFields(store.providers(), results, refreshedFrom), previousPercents,
                                observedAt);
    menuBar.recordRefresh(store.providers(), observedAt);

    std::optional<double> elapsed;
    if (const auto& last = store.lastRefreshedAt()) {
        const double seconds = std::chrono::duration<double>(observedAt - *last).count();
        if (seconds > 0) elapsed = seconds;
    }
    SpendSnapshot snapshot = makeSpendSnapshot(store, previousPercents, elapsed);
    co_await refresh::yieldMain();

    auto snapshotWrite = refresh::hop([publisher = &deps_.snapshots, snapshot] { return publisher->write(snapshot); });
    const bool written = co_await snapshotWrite;
    if (written) {
        deps_.snapshots.reloadWidgetTimelines();
        platform::SystemLog::write(platform::LogLevel::Info, "corvane.widget", "mac-refresh",
                                   "reloaded widget timelines after provider refresh: providers=" +
                                       std::to_string(snapshot.providers().size()));
    } else {
        platform::SystemLog::write(platform::LogLevel::Error, "corvane.widget", "mac-refresh",
                                   "skipped widget timeline reload after provider refresh because snapshot write failed");
    }
    co_await refresh::yieldMain();

    deps_.notifications.evaluateAfterRefresh(store, previousPercents);
    deps_.notifications.checkStaleData(SnapshotFreshness::latestContentReadAt(store.providers()), false, observedAt,
                                       std::max(store.refreshIntervalMin() * 60, 60.0));
    co_await refresh::yieldMain();

    menuBar.applyConditionalSwitch(store.providers());
    auto build = deps_.core.buildUsageTruth;
    store.commit(observedAt, [build](const std::string& json, const std::string& content, const std::string& transport) {
        if (!build) return UsageTruthV2LegacyAdapter::BuildOutcome::invalid();
        return outcomeOf(build(json, content, transport));
    });
    store.setLastRefreshedAt(observedAt);
}

refresh::Task<Date> UsageRefresher::refreshAll() {
    const Date now = deps_.clock();
    auto& store = deps_.store;
    const std::vector<Provider> providers = store.providers();
    std::vector<Provider> results;
    std::vector<Provider> inputs;
    for (const auto& provider : providers) {
        if (!provider.enabled) continue;
        inputs.push_back(provider);
        if (provider.kind == ProviderKind::api) {
            auto operation = refreshAPIProvider(provider, now);
            results.push_back(co_await operation);
        } else if (provider.slug == "claude-subscription") {
            auto operation = refreshClaude(provider, now);
            results.push_back(co_await operation);
        } else if (provider.slug == "chatgpt-subscription") {
            auto operation = refreshChatGPT(provider, now);
            results.push_back(co_await operation);
        } else {
            results.push_back(provider);
        }
    }
    auto previousPercents = deps_.menuBar.previousPercents();
    {
        ProviderStore::SuppressionScope suppressed(store);
        auto finish = finishRefresh(std::move(results), std::move(previousPercents), now, std::move(inputs));
        co_await finish;
    }
    co_return now;
}

refresh::Task<Date> UsageRefresher::refreshAllSingleFlight() {
    auto gatedRefresh = UsageRefreshSingleFlight::shared().run([this] { return refreshAll(); });
    co_return co_await gatedRefresh;
}

}  // namespace corvane
