/*
 * Converts the desktop state between JSON and typed records in both directions. Inbound, the
 * throwing read_ functions nest into each other, and run turns their failures into a result at the
 * public entries; PersistedState then fills its defaults from the RawPersistedState it was read
 * through. Outbound, each written record has two writers, a json tree built with the put_ helpers
 * and text appended through Members, and the two have to name the same keys under the same
 * conditions. Opaque sidecars travel through as json, and usageTruthV2 is decoded only on request.
 */
#include "core/hostsync/model.h"

#include <uuid/uuid.h>

#include <array>
#include <cmath>

#include "core/hostsync/dates.h"
#include "core/hostsync/read_support.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_text.h"
#include "core/models/json/json_writers.h"
#include "core/models/json/unicode_text.h"
#include "core/models/truth/truth_json.h"

namespace corvane_hostsync::model {

using namespace corvane_hostsync::detail;
using corvane_json::JsonErrorKind;
using corvane_json::ReadError;
using corvane_json::read_document;

namespace {

// The text tables are indexed by the numeric value of their enum, so their order has to follow the
// enumerators in the header: "api" stands at 1 because ProviderKind::Api is 1. Swapping two
// entries still compiles but changes what is written.
constexpr std::array<std::string_view, 2> kProviderKindTexts = {"subscription", "api"};
constexpr std::array<std::string_view, 4> kPriceSourceTexts = {"fetched", "catalogEstimate", "unknown",
                                                               "userConfirmed"};
constexpr std::array<std::string_view, 5> kBetaReasonTexts = {
    "no_paid_plan", "no_usage_endpoint", "experimental_endpoint", "unverified_recent_addition", "no_connector_yet"};
// Used for writing only; reading accepts more spellings and goes through read_usage_limit_kind.
constexpr std::array<std::string_view, 2> kUsageLimitKindTexts = {"messages", "tokens"};
// These texts start with a capital, unlike the other tables, so "official" is not one of them.
constexpr std::array<std::string_view, 3> kConfidenceTexts = {"Official", "Estimated", "Imported"};
// 24 texts for the indices 0 to 23, with "other" at 23. A new tier needs its enumerator and its
// text at the same position and a larger array size; a size greater than the number of texts
// leaves empty ones at the end without a compile error.
constexpr std::array<std::string_view, 24> kPlanTierTexts = {
    "claudeFree",     "claudePro",      "claudeMax5x",       "claudeMax20x",   "chatgptFree",   "chatgptGo",
    "chatgptPlus",    "chatgptProLite", "chatgptPro100",     "chatgptPro200",  "geminiFree",    "geminiAdvanced",
    "grokPremium",    "grokPremiumPlus", "grokSuperGrok",    "deepseekPlus",   "copilotIndividual", "copilotPro",
    "copilotBusiness", "cursorPro",     "perplexityPro",     "mistralLeChatPro", "microsoftCopilotPro", "other"};

// The position of the matching text becomes the enumerator: in kPriceSourceTexts "unknown" is at
// 2, which is MonthlyPriceSource::Unknown. The cast itself checks nothing, so the table must not
// be longer than the enum.
template <class E, std::size_t N>
E read_enum_as(const json& v, const std::array<std::string_view, N>& names) {
    return static_cast<E>(read_enumeration(v, std::span<const std::string_view>(names.data(), names.size())));
}

ProviderKind read_provider_kind(const json& v) { return read_enum_as<ProviderKind>(v, kProviderKindTexts); }
MonthlyPriceSource read_price_source(const json& v) { return read_enum_as<MonthlyPriceSource>(v, kPriceSourceTexts); }
ProviderBetaReason read_beta_reason(const json& v) { return read_enum_as<ProviderBetaReason>(v, kBetaReasonTexts); }
Confidence read_confidence(const json& v) { return read_enum_as<Confidence>(v, kConfidenceTexts); }
SubscriptionPlanTier read_plan_tier(const json& v) { return read_enum_as<SubscriptionPlanTier>(v, kPlanTierTexts); }

// Several wire spellings fold into Messages, so "sessions" is written back as "messages" and a
// round trip does not keep the original word. Unlike the table-driven readers, this one takes a
// plain string only and refuses the one-member object form.
UsageLimitKind read_usage_limit_kind(const json& v) {
    if (!v.is_string()) fail_type(v, "a string");
    // On a value that is not a string get_ref would throw nlohmann's own type error, so the check
    // above has to come first.
    const auto& text = v.get_ref<const std::string&>();
    if (text == "tokens") return UsageLimitKind::Tokens;
    if (text == "messages" || text == "sessions" || text == "events") return UsageLimitKind::Messages;
    throw ReadError(JsonErrorKind::UnknownVariant, "Unknown UsageLimitKind: " + text);
}

// Sets the pattern for the record readers below: the chain lists the keys, each lambda stores its
// converted value in the local r, and no lambda can run before read receives the value. A failure
// leaves by exception, so r is returned only once the whole record has been accepted. The lambdas
// hold r by reference, so r has to outlive the chain.
UsageLimit read_usage_limit(const json& value) {
    UsageLimit r;
    RecordFields("UsageLimit")
        .required("kind", [&](const json& v) { r.kind = read_usage_limit_kind(v); })
        .required("limit", [&](const json& v) { r.limit = read_i64(v); })
        .required("windowHours", [&](const json& v) { r.windowHours = read_i64(v); })
        .optional("note", [&](const json& v) { r.note = read_text(v); })
        .read(value);
    return r;
}

// Only current, lastReadAt and confidence must be there. The other members stay empty when absent,
// which lets the writers leave the same keys out again; a missing limitWindowSeconds is therefore
// not the same as 0.
UsageState read_usage_state(const json& value) {
    UsageState r;
    RecordFields("UsageState")
        .required("current", [&](const json& v) { r.current = read_i64(v); })
        .required("lastReadAt", [&](const json& v) { r.lastReadAt = read_wire_date(v); })
        .required("confidence", [&](const json& v) { r.confidence = read_confidence(v); })
        .optional("sourceNote", [&](const json& v) { r.sourceNote = read_text(v); })
        .optional("resetAt", [&](const json& v) { r.resetAt = read_wire_date(v); })
        .optional("directPercent", [&](const json& v) { r.directPercent = read_real(v); })
        .optional("windowKey", [&](const json& v) { r.windowKey = read_text(v); })
        .optional("scopeModelDisplayName", [&](const json& v) { r.scopeModelDisplayName = read_text(v); })
        .optional("limitWindowSeconds", [&](const json& v) { r.limitWindowSeconds = read_i64(v); })
        .read(value);
    return r;
}

// A missing monthCapUSD means no cap was given, which differs from a cap of 0. The currency has no
// fallback here and must be present, unlike priceCurrency in read_provider.
ExtraUsageState read_extra_usage(const json& value) {
    ExtraUsageState r;
    RecordFields("ExtraUsageState")
        .required("enabled", [&](const json& v) { r.enabled = read_boolean(v); })
        .optional("monthCapUSD", [&](const json& v) { r.monthCapUSD = read_real(v); })
        .required("spentMonthToDateUSD", [&](const json& v) { r.spentMonthToDateUSD = read_real(v); })
        .required("lastUpdatedAt", [&](const json& v) { r.lastUpdatedAt = read_wire_date(v); })
        .optional("sourceNote", [&](const json& v) { r.sourceNote = read_text(v); })
        .required("extraUsageCurrency", [&](const json& v) { r.extraUsageCurrency = read_text(v); })
        .read(value);
    return r;
}

// No key is required, so an empty object gives a record with all five switches false. Present keys
// override one by one: {"hideCosts": true} sets that switch and leaves the other four off.
PrivacyMode read_privacy(const json& value) {
    PrivacyMode r;
    RecordFields("PrivacyMode")
        .defaulted("hideOnMenuBar", [&](const json& v) { r.hideOnMenuBar = read_boolean(v); })
        .defaulted("hideOnWidget", [&](const json& v) { r.hideOnWidget = read_boolean(v); })
        .defaulted("hideInOverview", [&](const json& v) { r.hideInOverview = read_boolean(v); })
        .defaulted("hideCosts", [&](const json& v) { r.hideCosts = read_boolean(v); })
        .defaulted("hideBudget", [&](const json& v) { r.hideBudget = read_boolean(v); })
        .read(value);
    return r;
}

// Every key but resetAt must be there. A failure here also ends read_list_of, so one incomplete
// event does not give a shortened list.
LimitRenewalEvent read_renewal(const json& value) {
    LimitRenewalEvent r;
    RecordFields("LimitRenewalEvent")
        .required("slug", [&](const json& v) { r.slug = read_text(v); })
        .required("providerName", [&](const json& v) { r.providerName = read_text(v); })
        .required("window", [&](const json& v) { r.window = read_text(v); })
        .required("previousPercent", [&](const json& v) { r.previousPercent = read_real(v); })
        .required("currentPercent", [&](const json& v) { r.currentPercent = read_real(v); })
        .required("observedAt", [&](const json& v) { r.observedAt = read_wire_date(v); })
        .optional("resetAt", [&](const json& v) { r.resetAt = read_wire_date(v); })
        .read(value);
    return r;
}

// minimumWireVersion is one byte wide, which limits it to 0 to 255; desktopVersion may be missing.
WireContract read_wire_contract(const json& value) {
    WireContract r;
    RecordFields("WireContract")
        .required("minimumWireVersion", [&](const json& v) { r.minimumWireVersion = read_u8(v); })
        .optional("desktopVersion", [&](const json& v) { r.desktopVersion = read_text(v); })
        .read(value);
    return r;
}

// Stops at the first entry that cannot be read, so a map with one bad window is not returned
// short. read_provider needs this throwing form, and read_window_states wraps it for callers
// outside.
WindowStates read_window_states_or_throw(const json& value) {
    WindowStates out;
    if (value.is_null()) return out;
    if (!value.is_object()) fail_type(value, "a map");
    for (auto it = value.begin(); it != value.end(); ++it) out.emplace(it.key(), read_usage_state(it.value()));
    return out;
}

// Keeps the order of the array; an empty array gives an empty vector. The element type comes from
// what the reader returns, so read_provider yields a vector of Provider. An element that throws
// discards the vector built so far, and no element is skipped.
template <class F>
auto read_list_of(const json& value, F&& element) {
    if (!value.is_array()) fail_type(value, "a sequence");
    std::vector<decltype(element(value))> out;
    out.reserve(value.size());
    for (const auto& item : value) out.push_back(element(item));
    return out;
}

// Keys fall into three groups: required ones such as id and slug, optional ones that stay empty
// when absent, and defaulted ones, where a missing key keeps the struct's initializer, for
// instance "USD" for priceCurrency and true for enabled. A null under a defaulted key does not
// count as absent but goes to that key's reader.
Provider read_provider(const json& value) {
    Provider r;
    RecordFields("Provider")
        .required("id", [&](const json& v) { r.id = read_text(v); })
        .required("kind", [&](const json& v) { r.kind = read_provider_kind(v); })
        .required("displayName", [&](const json& v) { r.displayName = read_text(v); })
        .required("slug", [&](const json& v) { r.slug = read_text(v); })
        .optional("monthlyPriceUSD", [&](const json& v) { r.monthlyPriceUSD = read_real(v); })
        .defaulted("priceCurrency", [&](const json& v) { r.priceCurrency = read_text(v); })
        .defaulted("monthlyPriceSource", [&](const json& v) { r.monthlyPriceSource = read_price_source(v); })
        .optional("vaultKey", [&](const json& v) { r.vaultKey = read_text(v); })
        .defaulted("enabled", [&](const json& v) { r.enabled = read_boolean(v); })
        .optional("note", [&](const json& v) { r.note = read_text(v); })
        .optional("brandHex", [&](const json& v) { r.brandHex = read_text(v); })
        .optional("marketingUrl", [&](const json& v) { r.marketingUrl = read_text(v); })
        .optional("costPerMillionInputUSD", [&](const json& v) { r.costPerMillionInputUSD = read_real(v); })
        .optional("costPerMillionOutputUSD", [&](const json& v) { r.costPerMillionOutputUSD = read_real(v); })
        .optional("usageLimit", [&](const json& v) { r.usageLimit = read_usage_limit(v); })
        .optional("usageState", [&](const json& v) { r.usageState = read_usage_state(v); })
        .optional("planTier", [&](const json& v) { r.planTier = read_plan_tier(v); })
        .optional("manualPlanTierOverride", [&](const json& v) { r.manualPlanTierOverride = read_plan_tier(v); })
        .defaulted("windowStates",
                   [&](const json& v) {
                       // A null can arrive here because the key is defaulted, not optional. It
                       // leaves an empty map and the flag false, whereas {} leaves an empty map
                       // and the flag true, so the first is dropped on writing and the second
                       // comes out as {} again.
                       r.windowStates = read_window_states_or_throw(v);
                       r.windowStatesPresent = v.is_object();
                   })
        .optional("extraUsage", [&](const json& v) { r.extraUsage = read_extra_usage(v); })
        .optional("quotaWallet", [&](const json& v) { r.quotaWallet = v; })
        .optional("apiSpendMTD", [&](const json& v) { r.apiSpendMTD = read_real(v); })
        .optional("apiSpendFetchedAt", [&](const json& v) { r.apiSpendFetchedAt = read_wire_date(v); })
        .optional("apiSpendError", [&](const json& v) { r.apiSpendError = read_text(v); })
        .optional("claudeAiUsageError", [&](const json& v) { r.claudeAiUsageError = read_text(v); })
        .optional("chatgptUsageError", [&](const json& v) { r.chatgptUsageError = read_text(v); })
        .defaulted("isBeta", [&](const json& v) { r.isBeta = read_boolean(v); })
        .optional("betaReason", [&](const json& v) { r.betaReason = read_beta_reason(v); })
        .read(value);
    return r;
}

// Keeps absence visible instead of filling defaults, since PersistedState has to tell a missing
// budgetMonitoringEnabled from an explicit false. The usageTruthV2 and mobileSnapshotV3 trees are
// stored without a look inside, so unexpected content in them does not stop the state from
// loading.
RawPersistedState read_raw_state(const json& value) {
    RawPersistedState r;
    RecordFields("RawPersistedState")
        .required("providers", [&](const json& v) { r.providers = read_list_of(v, read_provider); })
        .optional("monthlyBudgetUSD", [&](const json& v) { r.monthlyBudgetUSD = read_real(v); })
        .optional("budgetMonitoringEnabled", [&](const json& v) { r.budgetMonitoringEnabled = read_boolean(v); })
        .optional("privacy", [&](const json& v) { r.privacy = read_privacy(v); })
        .optional("privacyMode", [&](const json& v) { r.privacyMode = read_boolean(v); })
        .optional("displayCurrency", [&](const json& v) { r.displayCurrency = read_text(v); })
        .optional("refreshIntervalMin", [&](const json& v) { r.refreshIntervalMin = read_real(v); })
        .optional("menuBarPreviousPercents",
                  [&](const json& v) {
                      if (!v.is_object()) fail_type(v, "a map");
                      // Filled locally and moved into r only when every entry has been read. An
                      // empty object gives a filled optional holding an empty map, unlike a
                      // missing key.
                      std::map<std::string, double> m;
                      for (auto it = v.begin(); it != v.end(); ++it) m.emplace(it.key(), read_real(it.value()));
                      r.menuBarPreviousPercents = std::move(m);
                  })
        .optional("usageChangedAt",
                  [&](const json& v) {
                      if (!v.is_object()) fail_type(v, "a map");
                      std::map<std::string, Instant> m;
                      for (auto it = v.begin(); it != v.end(); ++it) m.emplace(it.key(), read_wire_date(it.value()));
                      r.usageChangedAt = std::move(m);
                  })
        .optional("recentLimitRenewals",
                  [&](const json& v) { r.recentLimitRenewals = read_list_of(v, read_renewal); })
        .optional("usageTruthV2", [&](const json& v) { r.usageTruthV2 = v; })
        .optional("mobileSnapshotV3", [&](const json& v) { r.mobileSnapshotV3 = v; })
        .optional("wireContract", [&](const json& v) { r.wireContract = read_wire_contract(v); })
        .read(value);
    return r;
}

// ---- compact text ----

class Members {
public:
    // Writes one JSON object straight into the caller's string: the opening brace here, the
    // closing one in the destructor. The scope of the variable thus decides where the object ends,
    // and a nested object has to go out of scope before its parent writes the next key. Only a
    // reference is kept, so the string must outlive the writer.
    explicit Members(std::string& out) : out_(out) { out_ += '{'; }
    ~Members() { out_ += '}'; }
    // Hands back the buffer for exactly one value, which the caller must append before asking for
    // another key. first_ belongs to this object alone, so a nested object starts its own comma
    // count. With a = 1 and b = 2 the text grows from {"a":1 to {"a":1,"b":2 before the brace is
    // closed.
    std::string& key(std::string_view name) {
        if (!first_) out_ += ',';
        first_ = false;
        corvane_json::append_json_string(out_, name);
        out_ += ':';
        return out_;
    }
    void text(std::string_view name, std::string_view v) { corvane_json::append_json_string(key(name), v); }
    void number(std::string_view name, double v) { corvane_json::append_double(key(name), v); }
    void integer(std::string_view name, std::int64_t v) { corvane_json::append_integer(key(name), v); }
    // The conditional is worked out as a whole and then appended, because += and ?: share one
    // precedence and group from the right.
    void boolean(std::string_view name, bool v) { key(name) += v ? "true" : "false"; }
    // The fraction of a second is lost here: an instant at 09:30:05.900 is written as 09:30:05Z
    // and does not compare equal after a round trip.
    void date(std::string_view name, Instant v) { corvane_json::append_json_string(key(name), dates::to_wire_string(v)); }
    void value(std::string_view name, const json& v) { corvane_json::append_json_value(key(name), v); }
    template <class T, class F>
    void optional(std::string_view name, const std::optional<T>& v, F&& write) {
        if (v) write(name, *v);
    }
    // The opt_ methods write neither the key nor a null for an empty optional. They also leave
    // first_ alone, so a skipped member causes no stray comma.
    void opt_text(std::string_view name, const std::optional<std::string>& v) { if (v) text(name, *v); }
    void opt_number(std::string_view name, const std::optional<double>& v) { if (v) number(name, *v); }
    void opt_date(std::string_view name, const std::optional<Instant>& v) { if (v) date(name, *v); }

private:
    std::string& out_;
    bool first_ = true;
};

// ---- value trees ----

json number_value(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }
json date_value(Instant v) { return json(dates::to_wire_string(v)); }

// Tree counterparts of the opt_ methods. Assigning through operator[] inserts the key, so it must
// be reached only when there is a value.
void put_text(json& o, const char* k, const std::optional<std::string>& v) { if (v) o[k] = *v; }
// An empty optional and a non-finite number differ: the first creates no key, while a NaN or
// infinity goes through number_value and is stored as null.
void put_number(json& o, const char* k, const std::optional<double>& v) { if (v) o[k] = number_value(*v); }
void put_date(json& o, const char* k, const std::optional<Instant>& v) { if (v) o[k] = date_value(*v); }

// Gives a throwing reader a result to return, either the record or the error; T follows from the
// reader's return type. Readers that call each other use the throwing form directly, so a failure
// deep inside a provider travels up to this one place.
template <class T>
ReadResult<T> run(const json& value, T (*reader)(const json&)) {
    return read_document([&] { return reader(value); });
}

}  // namespace

// The text_of functions use the value as an index without a check, so it must be a declared
// enumerator. The returned view refers to static text and stays valid after the call.
std::string_view text_of(ProviderKind v) { return kProviderKindTexts[static_cast<std::size_t>(v)]; }
std::string_view text_of(MonthlyPriceSource v) { return kPriceSourceTexts[static_cast<std::size_t>(v)]; }
std::string_view text_of(ProviderBetaReason v) { return kBetaReasonTexts[static_cast<std::size_t>(v)]; }
std::string_view text_of(UsageLimitKind v) { return kUsageLimitKindTexts[static_cast<std::size_t>(v)]; }
std::string_view text_of(Confidence v) { return kConfidenceTexts[static_cast<std::size_t>(v)]; }
std::string_view text_of(SubscriptionPlanTier v) { return kPlanTierTexts[static_cast<std::size_t>(v)]; }

ReadResult<ProviderKind> provider_kind_from_json_value(const json& v) { return run(v, read_provider_kind); }
ReadResult<MonthlyPriceSource> monthly_price_source_from_json_value(const json& v) { return run(v, read_price_source); }
ReadResult<ProviderBetaReason> provider_beta_reason_from_json_value(const json& v) { return run(v, read_beta_reason); }
ReadResult<Confidence> confidence_from_json_value(const json& v) { return run(v, read_confidence); }
ReadResult<SubscriptionPlanTier> subscription_plan_tier_from_json_value(const json& v) { return run(v, read_plan_tier); }
ReadResult<UsageLimitKind> usage_limit_kind_from_json_value(const json& v) { return run(v, read_usage_limit_kind); }

ReadResult<UsageLimit> UsageLimit::from_json_value(const json& v) { return run(v, read_usage_limit); }
ReadResult<UsageState> UsageState::from_json_value(const json& v) { return run(v, read_usage_state); }
ReadResult<ExtraUsageState> ExtraUsageState::from_json_value(const json& v) { return run(v, read_extra_usage); }
ReadResult<PrivacyMode> PrivacyMode::from_json_value(const json& v) { return run(v, read_privacy); }
ReadResult<LimitRenewalEvent> LimitRenewalEvent::from_json_value(const json& v) { return run(v, read_renewal); }
ReadResult<WireContract> WireContract::from_json_value(const json& v) { return run(v, read_wire_contract); }
ReadResult<Provider> Provider::from_json_value(const json& v) { return run(v, read_provider); }
ReadResult<WindowStates> read_window_states(const json& v) { return run(v, read_window_states_or_throw); }
ReadResult<RawPersistedState> RawPersistedState::from_json_value(const json& v) { return run(v, read_raw_state); }

// Takes over the raw lists and maps by move; r refers into raw, which lives to the end of the
// function. Missing lists and maps become empty ones, so a missing key and an empty value look the
// same afterwards, while privacy, privacyMode, displayCurrency, the sidecars and wireContract keep
// their absence.
ReadResult<PersistedState> PersistedState::from_json_value(const json& value) {
    auto raw = RawPersistedState::from_json_value(value);
    if (!raw) return raw.error();
    RawPersistedState& r = raw.value();
    PersistedState s;
    s.providers = std::move(r.providers);
    s.monthlyBudgetUSD = r.monthlyBudgetUSD.value_or(0.0);
    // Needs the budget settled on the line before. Without the key, monitoring follows the budget:
    // 20 gives true, 0 or no budget gives false. An explicit value wins, so a budget of 20 with
    // false stays off.
    s.budgetMonitoringEnabled = r.budgetMonitoringEnabled.value_or(s.monthlyBudgetUSD > 0);
    s.privacy = r.privacy;
    s.privacyMode = r.privacyMode;
    // Normalized only when present: "gbp" becomes "GBP" and an empty text becomes "USD", but a
    // missing key stays missing and is not written as "USD" later.
    if (r.displayCurrency) s.displayCurrency = normalize_currency(*r.displayCurrency);
    // The same 5 as the member initializer, so a document without the key agrees with
    // default_state; the two have to change together.
    s.refreshIntervalMin = r.refreshIntervalMin.value_or(5.0);
    if (r.menuBarPreviousPercents) s.menuBarPreviousPercents = std::move(*r.menuBarPreviousPercents);
    if (r.usageChangedAt) s.usageChangedAt = std::move(*r.usageChangedAt);
    if (r.recentLimitRenewals) s.recentLimitRenewals = std::move(*r.recentLimitRenewals);
    s.usageTruthV2 = std::move(r.usageTruthV2);
    s.mobileSnapshotV3 = std::move(r.mobileSnapshotV3);
    s.wireContract = r.wireContract;
    return s;
}

// Text that does not parse and a tree that does not fit the record come back as the same error
// type; the first is reported before any field is looked at.
ReadResult<PersistedState> PersistedState::from_json_text(std::string_view text) {
    auto tree = corvane_json::parse_json_tree(text);
    if (!tree) return tree.error();
    return from_json_value(*tree);
}

// A missing currency counts as "USD". The stored text is normalized again because displayCurrency
// is a public member that can be set without from_json_value; a second pass changes nothing, as
// "EUR" stays "EUR".
std::string PersistedState::resolved_display_currency(const PersistedState& state) {
    return normalize_currency(state.displayCurrency ? std::string_view(*state.displayCurrency) : "USD");
}

corvane_models::truth_v2::Expected<std::optional<corvane_models::truth_v2::SnapshotEnvelope>, UsageTruthV2DecodeError>
PersistedState::decode_usage_truth_v2() const {
    namespace tv = corvane_models::truth_v2;
    using Out = std::optional<tv::SnapshotEnvelope>;
    // Callers have three outcomes to tell apart: success with an empty optional, success with an
    // envelope, and an error. The null test matters for a json null assigned in code, since a null
    // in a document has already counted as absent.
    if (!usageTruthV2 || usageTruthV2->is_null()) return Out{};
    // First stage: the wire reader can throw, so it runs inside read_document like the readers
    // above. The stored tree is only read, so a failed decode leaves it in place to be written
    // back.
    auto wire = read_document([&] { return tv::read_snapshot_envelope_wire(*usageTruthV2); });
    if (!wire) return UsageTruthV2DecodeError{wire.error().message};
    // Second stage: a record that was read well can still be refused on conversion. This error is
    // of another type, with message() as a function, and both kinds are reduced to their text.
    auto envelope = tv::SnapshotEnvelope::from_wire(std::move(wire).value());
    if (!envelope) return UsageTruthV2DecodeError{envelope.error().message()};
    return Out{std::move(envelope).value()};
}

// ---- writers ----

json UsageLimit::to_json() const {
    // A new member needs a line here, one in to_json_text and one in the reader; a key the reader
    // does not list is dropped without an error.
    json o = json::object();
    o["kind"] = text_of(kind);
    o["limit"] = limit;
    o["windowHours"] = windowHours;
    put_text(o, "note", note);
    return o;
}
void UsageLimit::to_json_text(std::string& out) const {
    // With Tokens, 100, 5 and no note the text is {"kind":"tokens","limit":100,"windowHours":5},
    // the last brace coming when m is destroyed at the end of the function. out is appended to and
    // not cleared, which lets a parent record pass its own buffer.
    Members m(out);
    m.text("kind", text_of(kind));
    m.integer("limit", limit);
    m.integer("windowHours", windowHours);
    m.opt_text("note", note);
}

json UsageState::to_json() const {
    json o = json::object();
    o["current"] = current;
    o["lastReadAt"] = date_value(lastReadAt);
    o["confidence"] = text_of(confidence);
    put_text(o, "sourceNote", sourceNote);
    put_date(o, "resetAt", resetAt);
    put_number(o, "directPercent", directPercent);
    put_text(o, "windowKey", windowKey);
    put_text(o, "scopeModelDisplayName", scopeModelDisplayName);
    // put_number would turn the integer into a double, and 18000 would be dumped as 18000.0.
    if (limitWindowSeconds) o["limitWindowSeconds"] = *limitWindowSeconds;
    return o;
}
void UsageState::to_json_text(std::string& out) const {
    Members m(out);
    m.integer("current", current);
    m.date("lastReadAt", lastReadAt);
    m.text("confidence", text_of(confidence));
    m.opt_text("sourceNote", sourceNote);
    m.opt_date("resetAt", resetAt);
    m.opt_number("directPercent", directPercent);
    m.opt_text("windowKey", windowKey);
    m.opt_text("scopeModelDisplayName", scopeModelDisplayName);
    if (limitWindowSeconds) m.integer("limitWindowSeconds", *limitWindowSeconds);
}

json ExtraUsageState::to_json() const {
    json o = json::object();
    o["enabled"] = enabled;
    put_number(o, "monthCapUSD", monthCapUSD);
    o["spentMonthToDateUSD"] = number_value(spentMonthToDateUSD);
    o["lastUpdatedAt"] = date_value(lastUpdatedAt);
    put_text(o, "sourceNote", sourceNote);
    o["extraUsageCurrency"] = extraUsageCurrency;
    return o;
}
void ExtraUsageState::to_json_text(std::string& out) const {
    Members m(out);
    m.boolean("enabled", enabled);
    m.opt_number("monthCapUSD", monthCapUSD);
    m.number("spentMonthToDateUSD", spentMonthToDateUSD);
    m.date("lastUpdatedAt", lastUpdatedAt);
    m.opt_text("sourceNote", sourceNote);
    m.text("extraUsageCurrency", extraUsageCurrency);
}

json PrivacyMode::to_json() const {
    // nlohmann takes this list for an object because each element is a pair that starts with a
    // string. All five keys are written, the false ones too.
    return json{{"hideOnMenuBar", hideOnMenuBar},
                {"hideOnWidget", hideOnWidget},
                {"hideInOverview", hideInOverview},
                {"hideCosts", hideCosts},
                {"hideBudget", hideBudget}};
}
void PrivacyMode::to_json_text(std::string& out) const {
    Members m(out);
    m.boolean("hideOnMenuBar", hideOnMenuBar);
    m.boolean("hideOnWidget", hideOnWidget);
    m.boolean("hideInOverview", hideInOverview);
    m.boolean("hideCosts", hideCosts);
    m.boolean("hideBudget", hideBudget);
}

json LimitRenewalEvent::to_json() const {
    json o = json::object();
    o["slug"] = slug;
    o["providerName"] = providerName;
    o["window"] = window;
    o["previousPercent"] = number_value(previousPercent);
    o["currentPercent"] = number_value(currentPercent);
    o["observedAt"] = date_value(observedAt);
    put_date(o, "resetAt", resetAt);
    return o;
}
void LimitRenewalEvent::to_json_text(std::string& out) const {
    Members m(out);
    m.text("slug", slug);
    m.text("providerName", providerName);
    m.text("window", window);
    m.number("previousPercent", previousPercent);
    m.number("currentPercent", currentPercent);
    m.date("observedAt", observedAt);
    m.opt_date("resetAt", resetAt);
}

json WireContract::to_json() const {
    json o = json::object();
    // Stored as an unsigned number, not as a character, although the field is one byte wide.
    o["minimumWireVersion"] = minimumWireVersion;
    put_text(o, "desktopVersion", desktopVersion);
    return o;
}
void WireContract::to_json_text(std::string& out) const {
    Members m(out);
    m.integer("minimumWireVersion", minimumWireVersion);
    m.opt_text("desktopVersion", desktopVersion);
}

json Provider::to_json() const {
    json o = json::object();
    o["id"] = id;
    o["kind"] = text_of(kind);
    o["displayName"] = displayName;
    o["slug"] = slug;
    put_number(o, "monthlyPriceUSD", monthlyPriceUSD);
    o["priceCurrency"] = priceCurrency;
    o["monthlyPriceSource"] = text_of(monthlyPriceSource);
    put_text(o, "vaultKey", vaultKey);
    o["enabled"] = enabled;
    put_text(o, "note", note);
    put_text(o, "brandHex", brandHex);
    put_text(o, "marketingUrl", marketingUrl);
    put_number(o, "costPerMillionInputUSD", costPerMillionInputUSD);
    put_number(o, "costPerMillionOutputUSD", costPerMillionOutputUSD);
    if (usageLimit) o["usageLimit"] = usageLimit->to_json();
    if (usageState) o["usageState"] = usageState->to_json();
    if (planTier) o["planTier"] = text_of(*planTier);
    if (manualPlanTierOverride) o["manualPlanTierOverride"] = text_of(*manualPlanTierOverride);
    // The flag decides, not whether the map has entries. Code that fills windowStates by hand has
    // to set windowStatesPresent as well, or the entries are left out.
    if (windowStatesPresent) {
        json ws = json::object();
        for (const auto& [key, state] : windowStates) ws[key] = state.to_json();
        o["windowStates"] = std::move(ws);
    }
    if (extraUsage) o["extraUsage"] = extraUsage->to_json();
    // Copied as a whole tree, so members that no record here names survive a read and a write.
    if (quotaWallet) o["quotaWallet"] = *quotaWallet;
    put_number(o, "apiSpendMTD", apiSpendMTD);
    put_date(o, "apiSpendFetchedAt", apiSpendFetchedAt);
    put_text(o, "apiSpendError", apiSpendError);
    put_text(o, "claudeAiUsageError", claudeAiUsageError);
    put_text(o, "chatgptUsageError", chatgptUsageError);
    o["isBeta"] = isBeta;
    if (betaReason) o["betaReason"] = text_of(*betaReason);
    return o;
}
void Provider::to_json_text(std::string& out) const {
    Members m(out);
    m.text("id", id);
    m.text("kind", text_of(kind));
    m.text("displayName", displayName);
    m.text("slug", slug);
    m.opt_number("monthlyPriceUSD", monthlyPriceUSD);
    m.text("priceCurrency", priceCurrency);
    m.text("monthlyPriceSource", text_of(monthlyPriceSource));
    m.opt_text("vaultKey", vaultKey);
    m.boolean("enabled", enabled);
    m.opt_text("note", note);
    m.opt_text("brandHex", brandHex);
    m.opt_text("marketingUrl", marketingUrl);
    m.opt_number("costPerMillionInputUSD", costPerMillionInputUSD);
    m.opt_number("costPerMillionOutputUSD", costPerMillionOutputUSD);
    // The nested record appends its own braces to the buffer that key returns. The call to key has
    // to stay under the condition, since a name without a value would break the text.
    if (usageLimit) usageLimit->to_json_text(m.key("usageLimit"));
    if (usageState) usageState->to_json_text(m.key("usageState"));
    if (planTier) m.text("planTier", text_of(*planTier));
    if (manualPlanTierOverride) m.text("manualPlanTierOverride", text_of(*manualPlanTierOverride));
    if (windowStatesPresent) {
        std::string& o = m.key("windowStates");
        // ws closes its brace at the end of this block, before extraUsage is written. Declared in
        // the outer scope it would still be open then, and the later members would land inside
        // windowStates. With no entries the result is {}.
        Members ws(o);
        for (const auto& [key, state] : windowStates) state.to_json_text(ws.key(key));
    }
    if (extraUsage) extraUsage->to_json_text(m.key("extraUsage"));
    if (quotaWallet) m.value("quotaWallet", *quotaWallet);
    m.opt_number("apiSpendMTD", apiSpendMTD);
    m.opt_date("apiSpendFetchedAt", apiSpendFetchedAt);
    m.opt_text("apiSpendError", apiSpendError);
    m.opt_text("claudeAiUsageError", claudeAiUsageError);
    m.opt_text("chatgptUsageError", chatgptUsageError);
    m.boolean("isBeta", isBeta);
    if (betaReason) m.text("betaReason", text_of(*betaReason));
}

json PersistedState::to_json() const {
    json o = json::object();
    // Written even when empty, because the reader requires "providers"; a default state could not
    // be loaded again without it.
    json list = json::array();
    for (const auto& p : providers) list.push_back(p.to_json());
    o["providers"] = std::move(list);
    // Settled defaults are written out, so a document that lacked the budget, the monitoring
    // switch or the interval has those keys after a read and a write.
    o["monthlyBudgetUSD"] = number_value(monthlyBudgetUSD);
    o["budgetMonitoringEnabled"] = budgetMonitoringEnabled;
    if (privacy) o["privacy"] = privacy->to_json();
    if (privacyMode) o["privacyMode"] = *privacyMode;
    put_text(o, "displayCurrency", displayCurrency);
    o["refreshIntervalMin"] = number_value(refreshIntervalMin);
    // Starts as an explicit object because a default json is null, and an empty map would then be
    // stored as null. The empty object stays in the output, unlike an empty usageChangedAt.
    json percents = json::object();
    for (const auto& [k, v] : menuBarPreviousPercents) percents[k] = number_value(v);
    o["menuBarPreviousPercents"] = std::move(percents);
    // Leaving the key out loses no entries, since a missing key is read as an empty map; an empty
    // object in the source document does disappear, though.
    if (!usageChangedAt.empty()) {
        json changed = json::object();
        for (const auto& [k, v] : usageChangedAt) changed[k] = date_value(v);
        o["usageChangedAt"] = std::move(changed);
    }
    json renewals = json::array();
    for (const auto& e : recentLimitRenewals) renewals.push_back(e.to_json());
    o["recentLimitRenewals"] = std::move(renewals);
    if (usageTruthV2) o["usageTruthV2"] = *usageTruthV2;
    if (mobileSnapshotV3) o["mobileSnapshotV3"] = *mobileSnapshotV3;
    if (wireContract) o["wireContract"] = wireContract->to_json();
    return o;
}

void PersistedState::to_json_text(std::string& out) const {
    Members m(out);
    {
        // Members has no array form, so brackets and commas are written by hand into the buffer,
        // which is the same string as out. The comma goes before each element but the first, so
        // two providers are separated by one comma and none give [].
        std::string& o = m.key("providers");
        o += '[';
        for (std::size_t i = 0; i < providers.size(); ++i) {
            if (i) o += ',';
            providers[i].to_json_text(o);
        }
        o += ']';
    }
    m.number("monthlyBudgetUSD", monthlyBudgetUSD);
    m.boolean("budgetMonitoringEnabled", budgetMonitoringEnabled);
    if (privacy) privacy->to_json_text(m.key("privacy"));
    if (privacyMode) m.boolean("privacyMode", *privacyMode);
    m.opt_text("displayCurrency", displayCurrency);
    m.number("refreshIntervalMin", refreshIntervalMin);
    {
        // The surrounding block ends this object before m writes its next key; an empty map still
        // gives {}.
        Members percents(m.key("menuBarPreviousPercents"));
        for (const auto& [k, v] : menuBarPreviousPercents) percents.number(k, v);
    }
    if (!usageChangedAt.empty()) {
        Members changed(m.key("usageChangedAt"));
        for (const auto& [k, v] : usageChangedAt) changed.date(k, v);
    }
    {
        // Written even when empty, as in to_json, although the reader accepts a document without
        // the key.
        std::string& o = m.key("recentLimitRenewals");
        o += '[';
        for (std::size_t i = 0; i < recentLimitRenewals.size(); ++i) {
            if (i) o += ',';
            recentLimitRenewals[i].to_json_text(o);
        }
        o += ']';
    }
    // The condition asks only whether the optional is filled: a tree that decode_usage_truth_v2
    // rejects is still written, and so is a json null assigned in code.
    if (usageTruthV2) m.value("usageTruthV2", *usageTruthV2);
    if (mobileSnapshotV3) m.value("mobileSnapshotV3", *mobileSnapshotV3);
    if (wireContract) wireContract->to_json_text(m.key("wireContract"));
}

std::string currency_usd() { return "USD"; }

// Trimming comes first so that a text of nothing but white space also gives "USD". The result is
// not compared with a list of known codes: " abc " becomes "ABC".
std::string normalize_currency(std::string_view text) {
    std::string trimmed = corvane_json::trim_unicode_whitespace(text);
    if (trimmed.empty()) return currency_usd();
    return corvane_json::to_upper_unicode(trimmed);
}

std::string new_provider_id() {
    uuid_t raw;
    // uuid_generate could fall back to a form built from the time and the hardware address when no
    // good random source is at hand; this call keeps to the random form.
    uuid_generate_random(raw);
    // 32 hexadecimal digits, 4 hyphens and the terminating zero make 37; the returned string takes
    // the first 36 and leaves the zero out.
    char text[37];
    uuid_unparse_upper(raw, text);
    return std::string(text, 36);
}

}  // namespace corvane_hostsync::model
