/*
 * Every answer about an event comes from two constant tables indexed by the event's ordinal, one
 * for its rules and one for its text placeholders. The free functions are thin lookups into those
 * tables, and the reverse lookups scan the same rows, so both directions agree. A catalogue row is
 * assembled by calling these lookups, and the catalogue sorts its rows by id before they are
 * serialised and hashed. The tables are constant and each catalogue owns its rows, so no mutable
 * state is shared here. Table order must match enum order; changes to ids, texts, flags or
 * placeholder order alter the published digest.
 */
#include "core/models/notifications/catalog.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/models/json/canonical_json.h"
#include "core/models/notifications/engine_digest.h"

namespace corvane_notifications {
namespace {

using E = NotificationEventV2;
using Cat = NotificationCategoryV2;
using Sc = NotificationScopeV2;
using Sev = NotificationSeverityV2;
using Cd = NotificationCooldownClassV2;
using Esc = NotificationEscalationPolicyV2;
using R = NotificationRouteV2;
using P = NotificationPlaceholderV2;

// One row of fixed rules, filled positionally, so reordering the fields changes the meaning of
// every initialiser below; the four adjacent bools would swap without a compile error. Too many
// rows fail to compile, but too few leave value-initialised rows with empty texts at the end.
struct EventRule {
    // Dotted identity, which feeds the text keys and the sort order of the catalogue. It is
    // separate from jsonText, which is the value written in the document's "event" field.
    std::string_view id;
    std::string_view jsonText;
    Cat category;
    Sc scope;
    Sev severity;
    Cd cooldown;
    Esc escalation;
    R route;
    bool defaultEnabled;
    // True only for connection.syncRecovered.
    bool exemptFromCap;
    // Answers is_level_parameterized. Catalogue rows derive their own flag from the escalation
    // policy instead, so in each row this must be true exactly when escalation is OnLevelIncrease,
    // as it is for the four such events.
    bool levelParameterized;
    // True for the four connection events and false for all others.
    bool mayFireOnStale;
};

// Ordinal order; one line per event.
constexpr std::array<EventRule, kEventCount> kRules{{
    {"usage.threshold", "usageThreshold", Cat::Usage, Sc::Window, Sev::Warning, Cd::Hourly, Esc::OnLevelIncrease, R::ProviderWindow, true, false, true, false},
    {"usage.forecastRisk", "usageForecastRisk", Cat::Usage, Sc::Window, Sev::Warning, Cd::SixHourly, Esc::OnLevelIncrease, R::ProviderWindow, true, false, true, false},
    {"usage.limitReached", "usageLimitReached", Cat::Usage, Sc::Window, Sev::Critical, Cd::KeyOnce, Esc::None, R::ProviderWindow, true, false, false, false},
    {"usage.limitRenewed", "usageLimitRenewed", Cat::Usage, Sc::Window, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWindow, true, false, false, false},
    {"usage.providerReset", "usageProviderReset", Cat::Usage, Sc::Window, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWindow, true, false, false, false},
    {"wallet.resetGranted", "walletResetGranted", Cat::Wallet, Sc::Provider, Sev::Info, Cd::Hourly, Esc::OnLevelIncrease, R::ProviderWallet, true, false, true, false},
    {"wallet.resetExpiring", "walletResetExpiring", Cat::Wallet, Sc::Provider, Sev::Warning, Cd::KeyOnce, Esc::None, R::ProviderWallet, true, false, false, false},
    {"wallet.resetExpired", "walletResetExpired", Cat::Wallet, Sc::Provider, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWallet, true, false, false, false},
    {"wallet.creditLow", "walletCreditLow", Cat::Wallet, Sc::Provider, Sev::Warning, Cd::Daily, Esc::None, R::ProviderWallet, true, false, false, false},
    {"wallet.creditDepleted", "walletCreditDepleted", Cat::Wallet, Sc::Provider, Sev::Critical, Cd::Daily, Esc::None, R::ProviderWallet, true, false, false, false},
    {"wallet.promoEnding", "walletPromoEnding", Cat::Wallet, Sc::Provider, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWallet, true, false, false, false},
    {"connection.authExpired", "connectionAuthExpired", Cat::Connection, Sc::Provider, Sev::Critical, Cd::Episode, Esc::OnEpisodeChange, R::ProviderConnection, true, false, false, true},
    {"connection.publisherStale", "connectionPublisherStale", Cat::Connection, Sc::Account, Sev::Warning, Cd::Episode, Esc::OnEpisodeChange, R::ConnectionHealth, true, false, false, true},
    {"connection.pairingRepair", "connectionPairingRepair", Cat::Connection, Sc::Account, Sev::Warning, Cd::Episode, Esc::OnEpisodeChange, R::ConnectionHealth, true, false, false, true},
    {"connection.syncRecovered", "connectionSyncRecovered", Cat::Connection, Sc::Account, Sev::Info, Cd::Episode, Esc::None, R::ConnectionHealth, true, true, false, true},
    {"spend.budgetThreshold", "spendBudgetThreshold", Cat::Spend, Sc::Budget, Sev::Warning, Cd::KeyOnce, Esc::OnLevelIncrease, R::SpendBudget, true, false, true, false},
    {"digest.daily", "digestDaily", Cat::Digest, Sc::Account, Sev::Info, Cd::KeyOnce, Esc::None, R::TodayDigest, true, false, false, false},
    {"digest.weekly", "digestWeekly", Cat::Digest, Sc::Account, Sev::Info, Cd::KeyOnce, Esc::None, R::TodayDigest, false, false, false, false},
}};

// Placeholder lists keep the order in which the text uses them.
constexpr P kWinLevel[] = {P::WindowName, P::LevelPercent};
constexpr P kWinLevelReset[] = {P::WindowName, P::LevelPercent, P::ResetAt};
constexpr P kWin[] = {P::WindowName};
constexpr P kWinReset[] = {P::WindowName, P::ResetAt};
constexpr P kProvCount[] = {P::ProviderName, P::Count};
constexpr P kProv[] = {P::ProviderName};
constexpr P kProvExpires[] = {P::ProviderName, P::ExpiresAt};
constexpr P kProvAmount[] = {P::ProviderName, P::Amount};
constexpr P kProvExpiresAmount[] = {P::ProviderName, P::ExpiresAt, P::Amount};
constexpr P kPeriod[] = {P::PeriodLabel};
constexpr P kLevel[] = {P::LevelPercent};
constexpr P kLevelAmountPeriod[] = {P::LevelPercent, P::Amount, P::PeriodLabel};
constexpr P kPeriodCount[] = {P::PeriodLabel, P::Count};

// Non-owning views. They stay valid because the lists above have static storage, so a list used
// here must not be a local or a temporary.
struct Placeholders {
    std::span<const P> title;
    std::span<const P> body;
};

// Indexed by ordinal like kRules, with nothing tying the two together but position: row 15 is
// {kLevel, kLevelAmountPeriod} and belongs to SpendBudgetThreshold, ordinal 15. Inserting an event
// means inserting in the enum, in kRules and here at the same index. An empty pair of braces means
// the text takes no placeholders, as in both halves of row 13, ConnectionPairingRepair.
const std::array<Placeholders, kEventCount> kPlaceholders{{
    {kWinLevel, kWinLevelReset},
    {kWin, kWinLevelReset},
    {kWin, kWinReset},
    {kWin, kWin},
    {kWin, kWin},
    {kProvCount, kProvCount},
    {kProv, kProvExpires},
    {kProv, kProvExpires},
    {kProv, kProvAmount},
    {kProv, kProv},
    {kProv, kProvExpiresAmount},
    {kProv, kProv},
    {{}, kPeriod},
    {{}, {}},
    {{}, kPeriod},
    {kLevel, kLevelAmountPeriod},
    {kPeriod, kPeriodCount},
    {kPeriod, kPeriodCount},
}};

// Built at compile time by casting 0 to 17 back to the enum, which works only while the
// enumerators are contiguous from zero and kEventCount equals their number.
constexpr std::array<E, kEventCount> kAllEvents = [] {
    std::array<E, kEventCount> out{};
    for (std::size_t i = 0; i < kEventCount; ++i) out[i] = static_cast<E>(i);
    return out;
}();

// The single access point to kRules. A value cast from outside the enum, such as 18, makes at()
// throw std::out_of_range instead of reading past the table, and every per-event getter built on
// this inherits that.
const EventRule& rule(E event) { return kRules.at(ordinal(event)); }

// Uses the enumerator's numeric value as the index, so each text array must follow its enum's
// declaration order: Severity Critical is 2 and yields "critical". N is deduced from the array and
// not compared with the enum, so a new enumerator without a text still compiles and throws
// std::out_of_range on first use.
template <class Enum, std::size_t N>
std::string_view text_of(Enum value, const std::array<std::string_view, N>& texts) {
    return texts.at(static_cast<std::size_t>(value));
}

nlohmann::json placeholder_array(const std::vector<P>& list) {
    // Starts as an explicit array because a default-constructed json value is null; an event
    // without placeholders must be written as [].
    auto out = nlohmann::json::array();
    for (P p : list) out.push_back(std::string(json_text(p)));
    return out;
}

}  // namespace

// A view of static storage, valid for the whole run.
std::span<const NotificationEventV2, kEventCount> all_events() { return kAllEvents; }

std::string_view json_text(NotificationEventV2 value) { return rule(value).jsonText; }
std::string_view json_text(NotificationCategoryV2 value) {
    static constexpr std::array<std::string_view, 5> t{"usage", "wallet", "connection", "spend", "digest"};
    return text_of(value, t);
}
std::string_view json_text(NotificationScopeV2 value) {
    static constexpr std::array<std::string_view, 4> t{"window", "provider", "account", "budget"};
    return text_of(value, t);
}
std::string_view json_text(NotificationSeverityV2 value) {
    static constexpr std::array<std::string_view, 3> t{"info", "warning", "critical"};
    return text_of(value, t);
}
std::string_view json_text(NotificationCooldownClassV2 value) {
    static constexpr std::array<std::string_view, 6> t{"keyOnce", "hourly", "sixHourly", "daily", "weekly", "episode"};
    return text_of(value, t);
}
std::string_view json_text(NotificationEscalationPolicyV2 value) {
    static constexpr std::array<std::string_view, 3> t{"none", "onLevelIncrease", "onEpisodeChange"};
    return text_of(value, t);
}
std::string_view json_text(NotificationRouteV2 value) {
    static constexpr std::array<std::string_view, 6> t{"providerWindow",     "providerWallet", "providerConnection",
                                                       "connectionHealth",   "spendBudget",    "todayDigest"};
    return text_of(value, t);
}
std::string_view json_text(NotificationPlaceholderV2 value) {
    static constexpr std::array<std::string_view, 8> t{"windowName", "providerName", "levelPercent", "resetAt",
                                                       "expiresAt",  "amount",       "count",        "periodLabel"};
    return text_of(value, t);
}

// Linear scan over the 18 rows. Were two rows to share a text, the lower ordinal would win, so the
// texts must stay unique for a round trip through json_text to return the same event.
std::optional<NotificationEventV2> event_from_json_text(std::string_view text) {
    for (E e : kAllEvents)
        if (rule(e).jsonText == text) return e;
    return std::nullopt;
}

std::string_view event_id(NotificationEventV2 event) { return rule(event).id; }

std::optional<NotificationEventV2> event_from_id(std::string_view text) {
    for (E e : kAllEvents)
        if (rule(e).id == text) return e;
    return std::nullopt;
}

// The id's own dot is kept, so usage.threshold gives "notifications.v2.usage.threshold.title".
// Renaming an id therefore renames both text keys.
std::string title_key(NotificationEventV2 event) {
    return "notifications.v2." + std::string(event_id(event)) + ".title";
}
std::string body_key(NotificationEventV2 event) {
    return "notifications.v2." + std::string(event_id(event)) + ".body";
}

NotificationCategoryV2 category(NotificationEventV2 event) { return rule(event).category; }
NotificationScopeV2 scope(NotificationEventV2 event) { return rule(event).scope; }
NotificationSeverityV2 severity(NotificationEventV2 event) { return rule(event).severity; }
NotificationCooldownClassV2 cooldown(NotificationEventV2 event) { return rule(event).cooldown; }
NotificationEscalationPolicyV2 escalation(NotificationEventV2 event) { return rule(event).escalation; }
NotificationRouteV2 route(NotificationEventV2 event) { return rule(event).route; }
bool default_enabled(NotificationEventV2 event) { return rule(event).defaultEnabled; }
bool exempt_from_daily_cap(NotificationEventV2 event) { return rule(event).exemptFromCap; }
bool is_level_parameterized(NotificationEventV2 event) { return rule(event).levelParameterized; }
bool may_fire_on_stale_or_unknown(NotificationEventV2 event) { return rule(event).mayFireOnStale; }
// Returns a view into the static lists, so callers may keep it without copying.
std::span<const NotificationPlaceholderV2> title_placeholders(NotificationEventV2 event) {
    return kPlaceholders.at(ordinal(event)).title;
}
std::span<const NotificationPlaceholderV2> body_placeholders(NotificationEventV2 event) {
    return kPlaceholders.at(ordinal(event)).body;
}

// Lists every class without a default label, which lets compilers that check enum switches warn
// when a new class is left out.
std::optional<std::int64_t> cooldown_seconds(NotificationCooldownClassV2 value) {
    switch (value) {
        case Cd::Hourly: return 3600;
        case Cd::SixHourly: return 21600;
        case Cd::Daily: return 86400;
        case Cd::Weekly: return 604800;
        // These two have no fixed length, so callers get an empty optional and must not treat it
        // as zero seconds.
        case Cd::KeyOnce:
        case Cd::Episode: return std::nullopt;
    }
    // Reached only by a value outside the enumerators.
    return std::nullopt;
}

NotificationCatalogEntryV2 NotificationCatalogEntryV2::forEvent(NotificationEventV2 e) {
    NotificationCatalogEntryV2 row;
    row.id = std::string(event_id(e));
    row.event = e;
    // The namespace qualifier is needed where a getter shares its name with a field: inside this
    // member function plain category would find the data member, which cannot be called. Getters
    // with distinct names, such as default_enabled, need none.
    row.category = corvane_notifications::category(e);
    row.scope = corvane_notifications::scope(e);
    row.severity = corvane_notifications::severity(e);
    row.defaultEnabled = default_enabled(e);
    row.mayFireOnStaleOrUnknown = may_fire_on_stale_or_unknown(e);
    row.exemptFromDailyCap = exempt_from_daily_cap(e);
    row.cooldown = corvane_notifications::cooldown(e);
    row.escalation = corvane_notifications::escalation(e);
    row.route = corvane_notifications::route(e);
    // Derived from the policy just stored, so it must come after the escalation assignment; before
    // it, the field would still hold its default None and the flag would always be false.
    row.levelParameterized = row.escalation == Esc::OnLevelIncrease;
    row.titleKey = title_key(e);
    row.bodyKey = body_key(e);
    const auto title = title_placeholders(e);
    const auto body = body_placeholders(e);
    // Copies the static lists into vectors, so the row can be changed or outlive its source
    // without touching the tables.
    row.titlePlaceholders.assign(title.begin(), title.end());
    row.bodyPlaceholders.assign(body.begin(), body.end());
    return row;
}

NotificationCatalogV2::NotificationCatalogV2() {
    entries.reserve(kEventCount);
    // Rows are first added in ordinal order, then sorted by id, so position no longer equals
    // ordinal: UsageThreshold, ordinal 0, ends at index 11, after four connection, two digest, one
    // spend and four other usage rows.
    for (E e : kAllEvents) entries.push_back(NotificationCatalogEntryV2::forEvent(e));
    // std::string compares as unsigned bytes (char_traits<char>::lt), a prefix first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NotificationCatalogEntryV2& a, const NotificationCatalogEntryV2& b) { return a.id < b.id; });
}

NotificationCatalogV2 NotificationCatalogV2::current() { return NotificationCatalogV2(); }

// Searches by event because the sorted position is not the ordinal. The pointer refers into
// entries, so it dangles once the catalogue is destroyed or the vector reallocates; keep the
// result of current() in a variable before calling this on it.
const NotificationCatalogEntryV2* NotificationCatalogV2::entry(NotificationEventV2 event) const {
    for (const auto& row : entries)
        if (row.event == event) return &row;
    return nullptr;
}

// Serialises the rows as they currently stand, without sorting again. Since entries is public, a
// caller that reorders or edits it gets different bytes and a different digest.
NotificationsV2Result<std::string> NotificationCatalogV2::canonicalJsonBytes() const {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : entries) {
        // Each inner pair starts with a string, which is what makes the JSON library read the
        // braces as an object and not as an array of arrays. The order of the members here does
        // not matter, because the library's default object type sorts its keys; array order, for
        // rows and placeholders, is kept.
        rows.push_back({
            {"id", row.id},
            {"event", std::string(json_text(row.event))},
            {"category", std::string(json_text(row.category))},
            {"scope", std::string(json_text(row.scope))},
            {"severity", std::string(json_text(row.severity))},
            {"defaultEnabled", row.defaultEnabled},
            {"mayFireOnStaleOrUnknown", row.mayFireOnStaleOrUnknown},
            {"exemptFromDailyCap", row.exemptFromDailyCap},
            {"cooldown", std::string(json_text(row.cooldown))},
            {"escalation", std::string(json_text(row.escalation))},
            {"route", std::string(json_text(row.route))},
            {"levelParameterized", row.levelParameterized},
            {"titleKey", row.titleKey},
            {"bodyKey", row.bodyKey},
            {"titlePlaceholders", placeholder_array(row.titlePlaceholders)},
            {"bodyPlaceholders", placeholder_array(row.bodyPlaceholders)},
        });
    }
    const nlohmann::json document = {
        {"schemaVersion", schemaVersion},
        {"ruleVersion", ruleVersion},
        {"entries", std::move(rows)},
    };
    auto bytes = corvane_json::canonical_json_bytes(document);
    // Whatever the serialiser's failure was, callers see only this module's own error code.
    if (!bytes) return NotificationsV2Error::Canonicalization;
    // Moves the finished string out of the result instead of copying the whole document.
    return std::move(bytes).value();
}

// Hashes exactly the bytes that canonicalJsonBytes returns, so a published document can be checked
// against its digest. A serialisation error is passed on unchanged and nothing is hashed.
NotificationsV2Result<std::string> NotificationCatalogV2::digest() const {
    auto bytes = canonicalJsonBytes();
    if (!bytes) return bytes.error();
    return engine_digest(*bytes);
}

}  // namespace corvane_notifications
