/*
 * Fetches usage and cost figures from AI providers and from local Claude Code logs, and hands them
 * to a foreign caller as flat records through C entry points. A call goes from an exported
 * wrapper, which unpacks its arguments under guarded, to a function that builds a connector on its
 * stack and gives the request to run_blocking. The ConnectorResult that comes back is then
 * converted: a value becomes a report, an error becomes errorKind plus message. The variants
 * without "_result" in their name call the "_result" one and drop the error. The functions here
 * keep no state of their own between calls.
 */
#include "core/ffi/ffi_connectors.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "core/connectors/anthropic/anthropic_costs.h"
#include "core/connectors/chatgpt/chatgpt_official.h"
#include "core/connectors/claude/claude_ai_official.h"
#include "core/connectors/claude_code/claude_code_local.h"
#include "core/connectors/openai/openai_costs.h"
#include "core/connectors/openrouter/openrouter.h"
#include "core/connectors/secrets/vault.h"
#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_frame.h"
#include "core/ffi/ffi_runtime.h"
#include "core/pricing/pricing_table.h"

namespace corvane_ffi {

namespace cc = corvane_connectors;
namespace claude = corvane_connectors::claude_ai_official;
namespace chatgpt = corvane_connectors::chatgpt_official;
using cc::ConnectorError;
using cc::ConnectorResult;

namespace {

// The OpenAI connector is handed a vault and no key argument, so the key reaches it only under
// this name. The name has to stay the one the connector looks up.
constexpr const char* kOpenAiVaultItem = "openai_admin_api_key";
constexpr const char* kNoConnector = "no connector ships for this provider";

// The system clock's tick differs between platforms, so the cast brings it to the nanoseconds
// BridgeInstant counts in.
BridgeInstant now_utc() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

// The day is the UTC one, whatever the device's time zone. At 01:00 on 1 March in a zone two hours
// ahead of UTC this still gives the last day of February, and a month-to-date range built from it
// covers February.
date::year_month_day today_utc() {
    return date::year_month_day{std::chrono::floor<date::days>(std::chrono::system_clock::now())};
}

// The connectors block the thread that calls them. The caller's thread is
// blocked for the call anyway, so the work runs there and keeps the runtime's
// two workers free for the sync daemon. From inside an asynchronous context
// (a runtime worker) it moves to a short-lived thread instead, so that no
// runtime thread waits on a provider.
template <class F>
auto run_blocking(F&& work) -> decltype(work()) {
    using R = decltype(work());
    // The try covers both paths, so a std::system_error from the work itself is folded in the same
    // way as one from starting the thread. R must therefore be constructible from a
    // ConnectorError. On the direct path other exceptions leave unchanged; on the relay path they
    // are turned into Panic first.
    try {
        if (!in_async_context()) return work();
        std::optional<R> out;
        std::exception_ptr failure;
        // The lambda captures locals by reference, which holds only because the thread is joined
        // before this scope ends. Its catch-all is needed because an exception that escapes a
        // std::thread ends the whole program.
        std::thread relay([&] {
            try {
                out.emplace(work());
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // The join also orders memory: after it, out and failure can be read here without a lock.
        // Exactly one of the two is set by then, so out may be dereferenced once failure has been
        // ruled out.
        relay.join();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::system_error&) {
                throw;  // environmental, folded below
            } catch (const std::exception& e) {
                throw Panic(std::string("corvane ffi runtime thread panicked: ") + e.what());
            } catch (...) {
                throw Panic("corvane ffi runtime thread panicked: Unknown panic!");
            }
        }
        return std::move(*out);
    } catch (const std::system_error& e) {
        // A thread or another resource the call needs cannot be had right now:
        // a provider failure for this call, not a reason to stop the program.
        return R(ConnectorError::providerError(std::string("failed to start the request: ") + e.what()));
    }
}

std::string day_text(date::year_month_day day) { return date::format("%F", day); }

// A window without a reset time, or with one outside the range instant_from_unix_seconds accepts,
// keeps its percentage and label and just has no resetAtIso.
ChatGptWindow chatgpt_window(const chatgpt::RateLimitWindowSnapshot& w) {
    ChatGptWindow out;
    out.usedPercent = w.usedPercent;
    out.windowLabel = window_label(w.limitWindowSeconds);
    out.limitWindowSeconds = w.limitWindowSeconds;
    if (auto reset = w.reset_at_utc())
        out.resetAtIso = optional_bridge_instant(instant_from_unix_seconds(reset->time_since_epoch().count()));
    return out;
}

// Writes only the windows that are present and never clears the outputs, so callers pass fields of
// a freshly made record. An unset window then means the backend sent none, which differs from one
// at zero percent.
void windows_of(const std::optional<chatgpt::RateLimitStatusDetails>& details, std::optional<ChatGptWindow>& primary,
                std::optional<ChatGptWindow>& secondary) {
    if (!details) return;
    if (details->primaryWindow) primary = chatgpt_window(*details->primaryWindow);
    if (details->secondaryWindow) secondary = chatgpt_window(*details->secondaryWindow);
}

// Accepts a bare string or an object holding one. {"type": 3, "kind": "weekly"} gives "weekly",
// because a member that is not a string is passed over; a number, an array or an object with
// neither member gives nothing.
std::optional<std::string> rate_limit_reached_kind(const std::optional<cc::Json>& value) {
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_object()) {
        // The backend names it in "type"; "kind" is an older spelling.
        for (const char* member : {"type", "kind"}) {
            auto found = value->find(member);
            if (found != value->end() && found->is_string()) return found->get<std::string>();
        }
    }
    return std::nullopt;
}

// Sets either result or errorKind with message, never both. The fetch is over by the time this
// runs, so now_utc() stamps the moment the answer was in hand, not when the request began.
CostFetchAttempt to_attempt(const ConnectorResult<cc::CostFetchReport>& r, const char* provider, const char* period) {
    CostFetchAttempt out;
    if (r.ok()) {
        out.result = cost_result(provider, period, r.value(), now_utc());
    } else {
        out.errorKind = error_kind(r.error());
        out.message = r.error().display();
    }
    return out;
}

// The range is fixed before the request starts, so a call that runs past midnight UTC still asks
// for the day it began on. The lambda can refer to the vault, range and connector on this stack
// because run_blocking returns only once the work has finished.
ConnectorResult<cc::CostFetchReport> openai_costs(std::string_view apiKey) {
    const cc::DateRange range = month_to_date_range(today_utc());
    corvane_secrets::InMemoryVault vault;
    // A refused put leaves the vault empty; the connector then reports the
    // missing key as an ordinary failure.
    (void)vault.set(kOpenAiVaultItem, corvane_secrets::Secret(std::string(apiKey)));
    cc::openai::OpenAIConnector connector;
    return run_blocking([&] { return connector.fetch_costs_report(vault, range); });
}

ConnectorResult<cc::CostFetchReport> anthropic_costs(std::string_view adminKey) {
    const cc::DateRange range = month_to_date_range(today_utc());
    cc::anthropic::AnthropicAdminConnector connector;
    return run_blocking([&] { return connector.fetch_costs_report_with_key(adminKey, range); });
}

// Takes no date range, unlike the two cost fetches above, which is why its result is labelled
// "account_lifetime" and not month to date.
ConnectorResult<cc::CostFetchReport> openrouter_credits(std::string_view apiKey) {
    cc::openrouter::OpenRouterConnector connector;
    return run_blocking([&] { return connector.fetch_credits_report_with_key(apiKey); });
}

}  // namespace

// Guards the conversion to nanoseconds, which would overflow a signed 64-bit count. The limit
// comes to 9223372036 seconds: 1700000000 passes, while 1700000000000, the same moment in
// milliseconds, gives no instant instead of a wrong date.
std::optional<BridgeInstant> instant_from_unix_seconds(std::int64_t seconds) {
    // The nanosecond instant spans about 1677..2262.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000000000;
    if (seconds > kLimit || seconds < -kLimit) return std::nullopt;
    return BridgeInstant{std::chrono::seconds{seconds}};
}

// The end is exclusive, so today's own costs are included: 2024-12-31 gives 2024-12-01 up to
// 2025-01-01. Adding the day through sys_days carries over month and year ends. If a bound cannot
// be formed as a valid date, today stands in for it.
cc::DateRange month_to_date_range(date::year_month_day today) {
    date::year_month_day start = today.year() / today.month() / 1;
    if (!start.ok()) start = today;
    date::year_month_day end{date::sys_days{today} + date::days{1}};
    if (!end.ok()) end = today;
    return cc::DateRange{start, end};
}

std::string normalize_provider_slug(std::string_view slug) {
    constexpr std::string_view suffix = "-api";
    // The size test must come first, as the subtraction is unsigned and would wrap for a shorter
    // slug. The match is case-sensitive and needs the hyphen: "openai-API" and "api" stay as they
    // are, and "-api" becomes empty.
    while (slug.size() >= suffix.size() && slug.substr(slug.size() - suffix.size()) == suffix)
        slug.remove_suffix(suffix.size());
    return std::string(slug);
}

// Today counts as one of the days, so 0 and 1 both give today, and 7 on 2024-03-05 goes back 6
// days to 2024-02-28.
date::year_month_day local_usage_start(date::year_month_day today, std::uint32_t days) {
    const std::int64_t back = static_cast<std::int64_t>(std::max<std::uint32_t>(days, 1)) - 1;
    const date::sys_days earliest{date::year::min() / date::January / 1};
    const date::sys_days end{today};
    // Compares distances before subtracting, so the year never drops below the smallest the date
    // type can hold. Widening to 64 bits beforehand keeps the largest 32-bit day count from
    // turning negative.
    if ((end - earliest).count() < back)
        throw Panic("date subtraction overflowed: cannot go back " + std::to_string(back) + " days");
    return date::year_month_day{end - date::days{back}};
}

// A response is read in one of two shapes. Once limitWindows has an entry it is the only source of
// windows: the fixed fields such as fiveHourUtilization stay unset and the response's own
// extraWindows are not read. A caller must therefore look in the report's extraWindows as well as
// in the fixed fields.
ClaudeAiUsageReport claude_report(const claude::ClaudeAiUsageResponse& r, std::string rawBody, BridgeInstant fetchedAt) {
    ClaudeAiUsageReport out;
    if (!r.limitWindows.empty()) {
        for (const auto& w : r.limitWindows)
            out.extraWindows.push_back({w.kind, w.scopeModelDisplayName, claude::limit_window_label(w), w.percent,
                                        optional_bridge_instant(w.resetsAt)});
    } else {
        // A missing bucket leaves both outputs unset, so the caller can tell "not reported" from a
        // utilization of 0.
        auto pair = [](const auto& bucket, std::optional<double>& util, std::optional<std::string>& reset) {
            if (!bucket) return;
            util = bucket->utilization;
            reset = optional_bridge_instant(bucket->resetsAt);
        };
        pair(r.fiveHour, out.fiveHourUtilization, out.fiveHourResetsAtIso);
        pair(r.sevenDay, out.sevenDayUtilization, out.sevenDayResetsAtIso);
        pair(r.sevenDaySonnet, out.sevenDaySonnetUtilization, out.sevenDaySonnetResetsAtIso);
        pair(r.sevenDayOpus, out.sevenDayOpusUtilization, out.sevenDayOpusResetsAtIso);
        pair(r.sevenDayOmelette, out.sevenDayOmeletteUtilization, out.sevenDayOmeletteResetsAtIso);
        pair(r.sevenDayCowork, out.sevenDayCoworkUtilization, out.sevenDayCoworkResetsAtIso);
        pair(r.sevenDayOauthApps, out.sevenDayOauthAppsUtilization, out.sevenDayOauthAppsResetsAtIso);
        for (const auto& [key, bucket] : r.extraWindows)
            out.extraWindows.push_back({key, std::nullopt, claude::humanize_window_key(key), bucket.utilization,
                                        optional_bridge_instant(bucket.resetsAt)});
    }
    // Credits and limit are converted only when present, so a missing monthly limit stays unset
    // and is not shown as a limit of 0. They are in minor units; the currency and decimal places
    // go along so the caller can scale them for display.
    if (r.extraUsage) {
        const auto& e = *r.extraUsage;
        out.extraUsageIsEnabled = e.isEnabled;
        if (e.usedCredits) out.extraUsageUsedCreditsMinor = round_minor_units(*e.usedCredits);
        if (e.monthlyLimit) out.extraUsageMonthlyLimitMinor = round_minor_units(*e.monthlyLimit);
        out.extraUsageUtilization = e.utilization;
        out.extraUsageCurrency = e.currency;
        out.extraUsageDisabledReason = e.disabledReason;
        out.extraUsageDecimalPlaces = e.decimalPlaces;
    }
    out.fetchedAtIso = format_bridge_instant(fetchedAt);
    out.rawBody = std::move(rawBody);
    out.schemaDriftNotes = r.schemaDriftNotes;
    return out;
}

ChatGptUsageReport chatgpt_report(const chatgpt::ChatGptUsageResponse& r, BridgeInstant fetchedAt) {
    ChatGptUsageReport out;
    out.planType = r.planType;
    windows_of(r.rateLimit, out.primary, out.secondary);
    for (const auto& limit : r.additionalRateLimits) {
        ChatGptAdditionalLimit row;
        row.limitName = limit.limitName;
        row.meteredFeature = limit.meteredFeature;
        windows_of(limit.rateLimit, row.primary, row.secondary);
        out.additionalLimits.push_back(std::move(row));
    }
    if (r.credits) {
        out.creditsHasCredits = r.credits->hasCredits;
        out.creditsUnlimited = r.credits->unlimited;
        out.creditsBalance = r.credits->balance;
    }
    // The available count is taken from the summary, not from the length of the list, which may be
    // absent. resetCreditDetailsKnown separates "no list was sent" (false) from "a list was sent
    // and is empty" (true), as resetCredits is empty in both cases.
    if (r.rateLimitResetCredits) {
        const auto& summary = *r.rateLimitResetCredits;
        out.resetCreditsAvailableCount = summary.availableCount;
        out.resetCreditDetailsKnown = summary.credits.has_value();
        if (summary.credits) {
            // The backend's identifier of a reset never crosses.
            for (const auto& c : *summary.credits) {
                ChatGptResetCredit credit;
                credit.resetType = c.resetType;
                credit.status = c.status;
                credit.originHint = origin_hint(c.title, c.description);
                credit.grantedAtIso = optional_bridge_instant(instant_from_unix_seconds(c.grantedAt));
                if (c.expiresAt) credit.expiresAtIso = optional_bridge_instant(instant_from_unix_seconds(*c.expiresAt));
                credit.title = c.title;
                credit.description = c.description;
                out.resetCredits.push_back(std::move(credit));
            }
        }
    }
    out.rateLimitReachedKind = rate_limit_reached_kind(r.rateLimitReachedType);
    out.fetchedAtIso = format_bridge_instant(fetchedAt);
    out.schemaDriftNotes = r.schemaDriftNotes;
    return out;
}

// Gives one day entry per record, without merging: two records for the same day stay two entries.
// The total is computed from out.days, so it must come after the loop that fills them.
CostFetchResult cost_result(std::string provider, std::string periodKind, const cc::CostFetchReport& report,
                            BridgeInstant fetchedAt) {
    CostFetchResult out;
    out.provider = std::move(provider);
    for (const auto& record : report.records) out.days.push_back({day_text(record.day), record.amountUsd});
    out.totalUsd = cost_total_usd(out.days);
    out.fetchedAtIso = format_bridge_instant(fetchedAt);
    out.schemaDriftNotes = report.schema_drift_notes;
    out.periodKind = std::move(periodKind);
    return out;
}

// Folds the records into one row per model, sorts the rows, then sums the rows into totals. The
// availability flag chooses only the flag and message; records are added up either way, and
// available logs with no records give "ok" with zero totals.
ClaudeCodeLocalUsage roll_up_local_usage(bool available, const std::vector<cc::UsageRecord>& records) {
    constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
    // Addition that stops at the maximum instead of wrapping. With a two below the maximum and b =
    // 5, the room left is 2, so the result is the maximum. A wrapped sum would show a huge usage
    // as a tiny one.
    auto add = [](std::uint64_t a, std::uint64_t b) { return b > kMaxU64 - a ? kMaxU64 : a + b; };
    const auto table = corvane_pricing::PricingTable::current_v1();

    std::map<std::string, LocalModelUsage> byModel;  // byte order of the name
    for (const auto& record : records) {
        auto& row = byModel[record.model];
        row.model = record.model;
        row.inputTokens = add(row.inputTokens, record.inputTokens);
        row.outputTokens = add(row.outputTokens, record.outputTokens);
        if (row.recordCount < std::numeric_limits<std::uint32_t>::max()) ++row.recordCount;
        // A model the pricing table has no estimate for still counts its tokens, but its cost
        // stays unset, not 0. The first estimate turns it into a number, and later ones add to it.
        if (auto cost = table.estimate_cost(record.model, record.inputTokens, record.outputTokens))
            row.apiEquivalentUsd = row.apiEquivalentUsd.value_or(0.0) + *cost;
    }

    ClaudeCodeLocalUsage out;
    out.available = available;
    // The map's key is a separate copy of the name, so moving the row out leaves the map's order
    // intact.
    for (auto& [name, row] : byModel) out.perModel.push_back(std::move(row));
    // Largest input first. The sort has to be stable so that ties keep the map's name order: a=10,
    // b=30, c=10 comes out as b, a, c on every run.
    std::stable_sort(out.perModel.begin(), out.perModel.end(),
                     [](const LocalModelUsage& a, const LocalModelUsage& b) { return a.inputTokens > b.inputTokens; });
    for (const auto& row : out.perModel) {
        out.totalInputTokens = add(out.totalInputTokens, row.inputTokens);
        out.totalOutputTokens = add(out.totalOutputTokens, row.outputTokens);
        if (row.apiEquivalentUsd) out.totalApiEquivalentUsd += *row.apiEquivalentUsd;
    }
    out.message = available ? "ok" : "No Claude Code logs found on this device";
    return out;
}

// ----- the calls -----

namespace {

// Shared ending of the three claude.ai calls, so live fetches and documents supplied by the caller
// give the same record. The timestamp is the time of this conversion, which for supplied documents
// is not when they were downloaded.
ClaudeAiUsageFetchResult claude_fetch_result(ConnectorResult<claude::ClaudeAiUsageRefresh> refreshed) {
    ClaudeAiUsageFetchResult out;
    if (!refreshed.ok()) {
        out.errorKind = error_kind(refreshed.error());
        out.message = refreshed.error().display();
        return out;
    }
    auto& value = refreshed.value();
    // The usage was read but the organisation list met a bot challenge. This is a partial success:
    // errorKind and message are set and the report is filled in as well, so a caller must not take
    // errorKind to mean that there is no report.
    if (value.organizationsBotChallenge) {
        const ConnectorError challenge = cc::bot_challenge_error();
        out.errorKind = error_kind(challenge);
        out.message = challenge.display();
    }
    out.planHint = value.planHint;
    out.report = claude_report(value.response, std::move(value.rawBody), now_utc());
    return out;
}

}  // namespace

ClaudeAiUsageFetchResult fetch_claude_ai_usage_result(std::string_view sessionCookie, std::string_view orgId) {
    claude::ClaudeAiOfficialConnector connector;
    return claude_fetch_result(run_blocking([&] { return connector.refresh_usage(sessionCookie, orgId); }));
}

ClaudeAiUsageFetchResult fetch_claude_ai_usage_document_result(std::string_view sessionCookie, std::string_view orgId) {
    claude::ClaudeAiOfficialConnector connector;
    return claude_fetch_result(run_blocking([&] { return connector.refresh_usage_document(sessionCookie, orgId); }));
}

// Works on bodies already in hand, so it runs directly on the caller's thread without
// run_blocking. An exception here is not folded into a ConnectorError and reaches the caller as it
// is.
ClaudeAiUsageFetchResult read_claude_ai_usage_documents(std::string_view usageBody, std::string_view organizationsBody,
                                                        std::string_view orgId) {
    std::optional<std::string> orgs;
    if (!organizationsBody.empty()) orgs = std::string(organizationsBody);
    return claude_fetch_result(claude::read_usage_refresh(std::string(usageBody), orgs, orgId));
}

// Returns the report even when the organisation list met a bot challenge, but the caller then has
// no sign of it; the "_result" variant carries that.
std::optional<ClaudeAiUsageReport> fetch_claude_ai_usage(std::string_view sessionCookie, std::string_view orgId) {
    return fetch_claude_ai_usage_result(sessionCookie, orgId).report;
}

// The chosen organisation fills the top-level fields, and the paid ones are listed separately. An
// empty name is passed on as no name, so the caller has one case to check for, not two.
ClaudeAiOrganizationLookup find_claude_ai_organization(std::string_view sessionCookie) {
    claude::ClaudeAiOfficialConnector connector;
    auto found = run_blocking([&] { return connector.find_organization(sessionCookie); });
    ClaudeAiOrganizationLookup out;
    if (!found.ok()) {
        out.errorKind = error_kind(found.error());
        out.message = found.error().display();
        return out;
    }
    out.orgId = found->uuid;
    if (!found->name.empty()) out.name = found->name;
    // Clamps the count before narrowing it, as a plain cast would keep only the low 32 bits and
    // could turn a huge count into a small one.
    out.organizationCount = static_cast<std::uint32_t>(
        std::min<std::size_t>(found->organizationCount, std::numeric_limits<std::uint32_t>::max()));
    out.bySubscription = found->bySubscription;
    for (const auto& paid : found->paid) {
        ClaudeAiPaidOrganization org;
        org.orgId = paid.uuid;
        if (!paid.name.empty()) org.name = paid.name;
        org.planHint = paid.planHint;
        out.paidOrganizations.push_back(std::move(org));
    }
    return out;
}

ChatGptUsageFetchResult fetch_chatgpt_usage_result(std::string_view accessToken, std::string_view accountId) {
    chatgpt::ChatGptOfficialConnector connector;
    // An empty id lets the backend pick the token's default account.
    std::optional<std::string> account;
    if (!accountId.empty()) account = std::string(accountId);
    auto fetched = run_blocking([&] { return connector.fetch_official_usage_with_secrets(accessToken, account); });
    ChatGptUsageFetchResult out;
    if (fetched.ok()) {
        out.report = chatgpt_report(fetched.value(), now_utc());
    } else {
        out.errorKind = error_kind(fetched.error());
        out.message = fetched.error().display();
    }
    return out;
}

std::optional<ChatGptUsageReport> fetch_chatgpt_usage(std::string_view accessToken, std::string_view accountId) {
    return fetch_chatgpt_usage_result(accessToken, accountId).report;
}

CostFetchAttempt fetch_openai_monthly_cost_result(std::string_view apiKey) {
    return to_attempt(openai_costs(apiKey), "openai", "month_to_date_utc");
}
std::optional<CostFetchResult> fetch_openai_monthly_cost(std::string_view apiKey) {
    return fetch_openai_monthly_cost_result(apiKey).result;
}

CostFetchAttempt fetch_anthropic_monthly_cost_result(std::string_view adminKey) {
    return to_attempt(anthropic_costs(adminKey), "anthropic", "month_to_date_utc");
}
std::optional<CostFetchResult> fetch_anthropic_monthly_cost(std::string_view adminKey) {
    return fetch_anthropic_monthly_cost_result(adminKey).result;
}

CostFetchAttempt fetch_openrouter_monthly_cost_result(std::string_view apiKey) {
    return to_attempt(openrouter_credits(apiKey), "openrouter", "account_lifetime");
}
std::optional<CostFetchResult> fetch_openrouter_monthly_cost(std::string_view apiKey) {
    return fetch_openrouter_monthly_cost_result(apiKey).result;
}

// Tests a key by making the real data request, so passing means the key can read the figures and
// not merely that it is well formed. The suffix is stripped first, so "openrouter-api" takes the
// "openrouter" branch. An unknown provider fails as not implemented without any request being
// sent.
ConnectionTestResult test_api_key_connection(std::string_view providerSlug, std::string_view apiKey) {
    const std::string slug = normalize_provider_slug(providerSlug);
    std::optional<ConnectorError> failure;
    std::string success;
    if (slug == "openrouter") {
        // The key must read what the refresh reads; its own status only
        // informs.
        auto r = openrouter_credits(apiKey);
        if (!r.ok()) {
            failure = r.error();
        } else {
            success = "OpenRouter key verified";
            cc::openrouter::OpenRouterConnector connector;
            // A second request, sent only once the credits were read. Its failure is ignored: the
            // test still passes and the message just lacks the status part.
            auto status = run_blocking([&] { return connector.fetch_auth_key_with_key(apiKey); });
            if (status.ok()) success += "; " + cc::openrouter::key_status_text(status.value());
        }
    } else if (slug == "anthropic") {
        auto r = anthropic_costs(apiKey);
        if (!r.ok()) failure = r.error();
        // Set even when the fetch failed, which does no harm because the text is used only if
        // failure is empty.
        success = "Anthropic Admin Cost Report permission verified";
    } else if (slug == "openai") {
        auto r = openai_costs(apiKey);
        if (!r.ok()) failure = r.error();
        success = "OpenAI Admin Costs permission verified";
    } else {
        failure = ConnectorError::notImplemented(kNoConnector);
    }
    ConnectionTestResult out;
    if (failure) {
        out.ok = false;
        out.errorKind = error_kind(*failure);
        out.message = failure->display();
    } else {
        out.ok = true;
        out.message = std::move(success);
    }
    return out;
}

// The day count includes today and is measured in UTC days. today is read once so that both ends
// of the range agree even across midnight. A start date that cannot be formed throws Panic out of
// this function and does not come back as a message.
ClaudeCodeLocalUsage fetch_claude_code_local_usage(std::uint32_t days) {
    cc::claude_code_local::ClaudeCodeLocalConnector connector;
    corvane_secrets::InMemoryVault vault;  // the connector needs no secret
    auto test = run_blocking([&] { return connector.test_connection(vault); });
    // Two checks are needed: the test call itself has to succeed, and its answer has to be
    // positive. A negative outcome does not stop the read below; it only sets the flag and,
    // through the roll-up, the message.
    const bool available = test.ok() && test.value().ok;
    const date::year_month_day today = today_utc();
    const cc::DateRange range{local_usage_start(today, days), today};
    auto records = run_blocking([&] { return connector.fetch_usage(range); });
    // A failed read keeps the availability found above, so the caller can tell logs that exist but
    // could not be read from a device without logs. Model rows and totals are left at their
    // defaults.
    if (!records.ok()) {
        ClaudeCodeLocalUsage out;
        out.available = available;
        out.message = records.error().display();
        return out;
    }
    return roll_up_local_usage(available, records.value());
}

std::optional<std::string> infer_claude_ai_plan_hint(std::string_view body) {
    return claude::infer_plan_hint_from_json(body);
}

}  // namespace corvane_ffi

// ----- exported entry points -----

using namespace corvane_ffi;

extern "C" {

// Generates an exported function whose symbol is built from the C++ function's name, so renaming
// that function also changes the symbol foreign callers link to. The ArgBuffer lives outside the
// lambda and so outlasts the view passed to the call, while the ArgText is made inside it so that
// an exception from reading the text goes through guarded.
#define CORVANE_FFI_ONE_TEXT(name, arg)                                                  \
    CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_##name(ByteBuffer arg, CallStatus* status) { \
        ArgBuffer a(arg);                                                                \
        return guarded(status, [&] {                                                     \
            ArgText t(a);                                                                \
            return lower(corvane_ffi::name(t.view()));                                   \
        });                                                                              \
    }

// The same pattern for two texts. Both buffers are taken over before guarded starts, so each has
// its holder even if reading the first text throws.
#define CORVANE_FFI_TWO_TEXTS(name, arg1, arg2)                                                              \
    CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_##name(ByteBuffer arg1, ByteBuffer arg2, CallStatus* status) { \
        ArgBuffer a(arg1);                                                                                   \
        ArgBuffer b(arg2);                                                                                   \
        return guarded(status, [&] {                                                                         \
            ArgText t1(a);                                                                                   \
            ArgText t2(b);                                                                                   \
            return lower(corvane_ffi::name(t1.view(), t2.view()));                                           \
        });                                                                                                  \
    }

// Arguments are passed by position and all have the same type, so a swapped pair would still
// compile. The order must match the C++ function, for instance the provider slug before the key in
// test_api_key_connection.
CORVANE_FFI_TWO_TEXTS(fetch_claude_ai_usage_result, session_cookie, org_id)
CORVANE_FFI_TWO_TEXTS(fetch_claude_ai_usage_document_result, session_cookie, org_id)
CORVANE_FFI_TWO_TEXTS(fetch_claude_ai_usage, session_cookie, org_id)
CORVANE_FFI_ONE_TEXT(find_claude_ai_organization, session_cookie)
CORVANE_FFI_TWO_TEXTS(fetch_chatgpt_usage_result, access_token, account_id)
CORVANE_FFI_TWO_TEXTS(fetch_chatgpt_usage, access_token, account_id)
CORVANE_FFI_ONE_TEXT(fetch_openai_monthly_cost_result, api_key)
CORVANE_FFI_ONE_TEXT(fetch_openai_monthly_cost, api_key)
CORVANE_FFI_ONE_TEXT(fetch_anthropic_monthly_cost_result, admin_key)
CORVANE_FFI_ONE_TEXT(fetch_anthropic_monthly_cost, admin_key)
CORVANE_FFI_ONE_TEXT(fetch_openrouter_monthly_cost_result, api_key)
CORVANE_FFI_ONE_TEXT(fetch_openrouter_monthly_cost, api_key)
CORVANE_FFI_TWO_TEXTS(test_api_key_connection, provider_slug, api_key)
CORVANE_FFI_ONE_TEXT(infer_claude_ai_plan_hint, body)

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_read_claude_ai_usage_documents(ByteBuffer usage_body,
                                                                               ByteBuffer organizations_body,
                                                                               ByteBuffer org_id, CallStatus* status) {
    // Written out by hand because the macros cover only one or two texts; it keeps to the same
    // order of buffers outside and texts inside guarded.
    ArgBuffer a(usage_body);
    ArgBuffer b(organizations_body);
    ArgBuffer c(org_id);
    return guarded(status, [&] {
        ArgText usage(a);
        ArgText organizations(b);
        ArgText org(c);
        return lower(corvane_ffi::read_claude_ai_usage_documents(usage.view(), organizations.view(), org.view()));
    });
}

#undef CORVANE_FFI_ONE_TEXT
#undef CORVANE_FFI_TWO_TEXTS

// Takes a plain integer, so there is no buffer to hold. The work still runs under guarded, which
// is where a Panic from a day count reaching too far back arrives.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_claude_code_local_usage(uint32_t days, CallStatus* status) {
    return guarded(status, [&] { return lower(corvane_ffi::fetch_claude_code_local_usage(days)); });
}

// Has no result to lower, only the status. A fetch blocks the thread that called it, so to
// interrupt one in progress this has to be called from another thread.
CORVANE_FFI_EXPORT void corvane_ffi_fn_func_cancel_provider_requests(CallStatus* status) {
    guarded(status, [] { cc::cancel_provider_requests(); });
}

}  // extern "C"
