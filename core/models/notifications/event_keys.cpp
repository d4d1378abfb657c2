/*
 * Builds the keys that tell one notification occurrence from another and hashes them into the
 * digests that posts and groups are filed under. New keys are made only through create, the one
 * place where the rules are checked. The text of a key is a row of parts set off by "|", without
 * the level, or without level and instance, when a wider grouping is wanted. Digests are compared
 * with those kept in the ledger, so a change to a text form would cut the link to earlier posts.
 */
#include "core/models/notifications/event_keys.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "core/models/mobile/mobile_keys.h"

namespace corvane_notifications {
namespace {

// Opens each text that is hashed here as a key or sample, so changing it changes their digests.
constexpr std::string_view kFormPrefix = "corvane.notifications.v2";
constexpr std::uint16_t kMaxLevel = 10000;

// "n" of the identifier's last part: "unspecified", or a decimal above zero
// that fits 64 bits, with at most one leading "+".
bool is_window_length_part(std::string_view part) {
    if (part == "unspecified") return true;
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return false;
    for (char c : part)
        if (c < '0' || c > '9') return false;
    std::uint64_t value = 0;
    // The digits are already checked, so an error here means overflow: 18446744073709551615 fits,
    // one more does not. "0" and "000" parse but fail the last test, while "007" counts as 7.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return ec == std::errc() && end == part.data() + part.size() && value > 0;
}

std::string year_text(long long year, bool plusAboveFourDigits) {
    char buffer[32];
    // The format "%04lld" counts a minus sign in its width and would give "-005" for -5; printing
    // the sign separately gives "-0005".
    if (year < 0) {
        std::snprintf(buffer, sizeof buffer, "-%04lld", -year);
    } else if (year > 9999 && plusAboveFourDigits) {
        std::snprintf(buffer, sizeof buffer, "+%lld", year);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04lld", year);
    }
    return buffer;
}

std::string two_digits(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u", value);
    return buffer;
}

}  // namespace

bool is_valid_stable_window_id(std::string_view providerKey, std::string_view id) {
    // The key forms use "|" to separate their parts, so an identifier holding one could read as
    // further parts and let two different keys share a text.
    if (id.find('|') != std::string_view::npos) return false;
    // The size test comes first so that the position of the colon lies inside the identifier. For
    // provider "p", the id "p:" passes here and fails at the second colon.
    if (id.size() <= providerKey.size() || !id.starts_with(providerKey) || id[providerKey.size()] != ':')
        return false;
    // "p:abc:300" leaves "abc:300", which splits at its first colon into "abc" and "300". A
    // further colon would land in the length part and fail as a non-digit.
    const std::string_view rest = id.substr(providerKey.size() + 1);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view windowKey = rest.substr(0, colon);
    // The parser would rewrite aliases and hyphens; only its own normalised text is accepted.
    const auto parsed = corvane_models::mobile_snapshot_v3::MobileWindowKey::parse(windowKey);
    if (!parsed.ok() || parsed->text() != windowKey) return false;
    return is_window_length_part(rest.substr(colon + 1));
}

// ---- account scope

NotificationAccountScopeV2 NotificationAccountScopeV2::fromAccountIdentifier(std::string_view accountIdentifier) {
    return NotificationAccountScopeV2(engine_digest(accountIdentifier));
}

NotificationsV2Result<NotificationAccountScopeV2> NotificationAccountScopeV2::fromDigest(std::string_view digest) {
    if (!is_engine_digest(digest)) return NotificationsV2Error::InvalidAccountScope;
    return NotificationAccountScopeV2(std::string(digest));
}

NotificationsV2Result<NotificationAccountScopeV2> NotificationAccountScopeV2::fromDigest(std::string&& digest) {
    // Taken over before the check, so the caller's string is given up even when the digest is
    // refused.
    std::string owned = std::move(digest);
    if (!is_engine_digest(owned)) return NotificationsV2Error::InvalidAccountScope;
    return NotificationAccountScopeV2(std::move(owned));
}

// ---- instances and months

NotificationInstanceV2 NotificationInstanceV2::at(Instant instant) {
    // Flooring matters before 1970: half a second before the epoch becomes -1, where a truncating
    // cast would give 0.
    return atSecondsSinceEpoch(std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count());
}

NotificationInstanceV2 NotificationInstanceV2::atSecondsSinceEpoch(std::int64_t seconds) {
    NotificationInstanceV2 out;
    out.form = Form::At;
    out.atSeconds = seconds;
    return out;
}

NotificationInstanceV2 NotificationInstanceV2::fromOptionalInstant(const std::optional<Instant>& instant) {
    // A missing instant becomes "none", which stays apart from "t0", the epoch itself.
    return instant ? at(*instant) : none();
}

NotificationInstanceV2 NotificationInstanceV2::onDate(std::chrono::year_month_day date) {
    NotificationInstanceV2 out;
    out.form = Form::Date;
    out.date = date;
    return out;
}

NotificationInstanceV2 NotificationInstanceV2::ordinal(std::uint32_t value) {
    NotificationInstanceV2 out;
    out.form = Form::Ordinal;
    out.ordinalValue = value;
    return out;
}

// The leading letter keeps the forms apart: 5 seconds reads "t5" and ordinal 5 reads "n5".
std::string NotificationInstanceV2::text() const {
    switch (form) {
        case Form::None: return "none";
        case Form::At: return "t" + std::to_string(atSeconds);
        case Form::Date:
            return "d" + year_text(static_cast<int>(date.year()), true) + "-" +
                   two_digits(static_cast<unsigned>(date.month())) + "-" +
                   two_digits(static_cast<unsigned>(date.day()));
        case Form::Ordinal: return "n" + std::to_string(ordinalValue);
    }
    return "none";
}

bool NotificationInstanceV2::operator==(const NotificationInstanceV2& other) const {
    // Goes through the ordering so that leftover values in the unused payload fields do not make
    // equal instances differ, as a defaulted comparison would.
    return (*this <=> other) == std::strong_ordering::equal;
}

std::strong_ordering NotificationInstanceV2::operator<=>(const NotificationInstanceV2& other) const {
    if (form != other.form) return form <=> other.form;
    switch (form) {
        case Form::None: return std::strong_ordering::equal;
        case Form::At: return atSeconds <=> other.atSeconds;
        case Form::Date: {
            const auto a = std::chrono::sys_days(date).time_since_epoch().count();
            const auto b = std::chrono::sys_days(other.date).time_since_epoch().count();
            return a <=> b;
        }
        case Form::Ordinal: return ordinalValue <=> other.ordinalValue;
    }
    return std::strong_ordering::equal;
}

NotificationUtcMonthV2 NotificationUtcMonthV2::containing(Instant instant) {
    // Floored to the UTC day, so the local time zone plays no part and instants before 1970 fall
    // in their own month.
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(instant)};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month())};
}

std::string NotificationUtcMonthV2::text() const { return year_text(year, false) + "-" + two_digits(month); }

// ---- scopes

NotificationScopeV2 NotificationEventKeyScopeV2::kind() const {
    // The cases follow the order of the alternatives in the variant. Reordering them there must be
    // matched here, or create would compare an event with the wrong scope.
    switch (value.index()) {
        case 0: return NotificationScopeV2::Window;
        case 1: return NotificationScopeV2::Provider;
        case 2: return NotificationScopeV2::Budget;
        default: return NotificationScopeV2::Account;
    }
}

// ---- keys

NotificationsV2Result<NotificationEventKeyV2> NotificationEventKeyV2::create(
    std::uint16_t ruleVersion, NotificationEventV2 event, NotificationAccountScopeV2 accountScope,
    NotificationEventKeyScopeV2 scope, std::optional<std::uint16_t> levelBasisPoints) {
    constexpr auto invalid = NotificationsV2Error::InvalidEventKey;
    // Comes first so that the catalogue lookups below get only events in range; an enum variable
    // can hold a number beyond the named values.
    if (ordinal(event) >= kEventCount) return invalid;
    if (scope.kind() != corvane_notifications::scope(event)) return invalid;
    // Works both ways: a level event without a level is refused, and so is a level on an event
    // that takes none.
    if (levelBasisPoints.has_value() != is_level_parameterized(event)) return invalid;
    if (levelBasisPoints && *levelBasisPoints > kMaxLevel) return invalid;
    if (const auto* window = std::get_if<NotificationEventKeyScopeV2::Window>(&scope.value)) {
        if (!is_valid_stable_window_id(window->providerKey, window->stableWindowID)) return invalid;
    }
    if (const auto* budget = std::get_if<NotificationEventKeyScopeV2::Budget>(&scope.value)) {
        if (budget->month.month < 1 || budget->month.month > 12) return invalid;
    }
    return NotificationEventKeyV2(ruleVersion, event, std::move(accountScope), std::move(scope), levelBasisPoints);
}

NotificationsV2Result<NotificationEventKeyV2> NotificationEventKeyV2::fromWire(NotificationEventKeyV2Wire wire) {
    return create(wire.ruleVersion, wire.event, std::move(wire.accountScope), std::move(wire.scope),
                  wire.levelBasisPoints);
}

NotificationsV2Result<NotificationEventKeyV2> NotificationEventKeyV2::budget(NotificationAccountScopeV2 accountScope,
                                                                             NotificationUtcMonthV2 month,
                                                                             std::uint16_t levelBasisPoints) {
    return create(kRuleVersion, NotificationEventV2::SpendBudgetThreshold, std::move(accountScope),
                  {NotificationEventKeyScopeV2::Budget{month}}, levelBasisPoints);
}

NotificationsV2Result<NotificationEventKeyV2> NotificationEventKeyV2::account(NotificationAccountScopeV2 accountScope,
                                                                              NotificationEventV2 event,
                                                                              NotificationInstanceV2 instance) {
    // No level is passed, so an event that needs one comes back as InvalidEventKey.
    return create(kRuleVersion, event, std::move(accountScope), {NotificationEventKeyScopeV2::Account{instance}},
                  std::nullopt);
}

NotificationsV2Result<NotificationEventKeyV2> NotificationEventKeyV2::provider(
    NotificationAccountScopeV2 accountScope, NotificationEventV2 event, std::string providerKey,
    NotificationInstanceV2 instance, std::optional<std::uint16_t> levelBasisPoints) {
    return create(kRuleVersion, event, std::move(accountScope),
                  {NotificationEventKeyScopeV2::Provider{std::move(providerKey), instance}}, levelBasisPoints);
}

NotificationsV2Result<NotificationEventKeyV2> NotificationEventKeyV2::window(
    NotificationAccountScopeV2 accountScope, NotificationEventV2 event, std::string providerKey,
    std::string stableWindowID, NotificationInstanceV2 reset, std::optional<std::uint16_t> levelBasisPoints) {
    return create(kRuleVersion, event, std::move(accountScope),
                  {NotificationEventKeyScopeV2::Window{std::move(providerKey), std::move(stableWindowID), reset}},
                  levelBasisPoints);
}

NotificationsV2Result<NotificationEventKeyV2> NotificationEventKeyV2::withInstance(
    NotificationInstanceV2 instance) const {
    NotificationEventKeyScopeV2 scope = scope_;
    if (auto* w = std::get_if<NotificationEventKeyScopeV2::Window>(&scope.value)) {
        w->reset = instance;
    } else if (auto* p = std::get_if<NotificationEventKeyScopeV2::Provider>(&scope.value)) {
        p->instance = instance;
    } else if (auto* a = std::get_if<NotificationEventKeyScopeV2::Account>(&scope.value)) {
        a->instance = instance;
    } else {
        return NotificationsV2Error::InvalidEventKey;  // a budget month has no instance
    }
    // Uses this key's own rule version, not the current one, so only the instance part of the
    // forms changes.
    return create(ruleVersion_, event_, accountScope_, std::move(scope), level_);
}

// A budget key for March 2026 at level 8000 ends in "|scope=budget|month=2026-03|level=8000" in
// canonical form. Both its group forms stop after the month and so are the same text.
std::string NotificationEventKeyV2::form(Parts parts) const {
    std::string out;
    out.reserve(256);
    out.append(kFormPrefix);
    out.append("|rule=").append(std::to_string(ruleVersion_));
    out.append("|event=").append(event_id(event_));
    out.append("|account=").append(accountScope_.text());
    // Without the instance, a new reset or occurrence maps to the same text, which lets one
    // episode group span several of them.
    const bool withInstance = parts != Parts::EpisodeGroup;
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, NotificationEventKeyScopeV2::Window>) {
                out.append("|scope=window|provider=").append(s.providerKey);
                out.append("|window=").append(s.stableWindowID);
                if (withInstance) out.append("|reset=").append(s.reset.text());
            } else if constexpr (std::is_same_v<S, NotificationEventKeyScopeV2::Provider>) {
                out.append("|scope=provider|provider=").append(s.providerKey);
                if (withInstance) out.append("|instance=").append(s.instance.text());
            } else if constexpr (std::is_same_v<S, NotificationEventKeyScopeV2::Budget>) {
                // The month stays in every form: a budget's episode is its month.
                out.append("|scope=budget|month=").append(s.month.text());
            } else {
                out.append("|scope=account");
                if (withInstance) out.append("|instance=").append(s.instance.text());
            }
        },
        scope_.value);
    // An absent level is written as "none" in the canonical form, while the group forms have no
    // level part at all, so keys that differ in level alone share a group.
    if (parts == Parts::Canonical) out.append("|level=").append(level_ ? std::to_string(*level_) : "none");
    return out;
}

std::string NotificationEventKeyV2::canonicalForm() const { return form(Parts::Canonical); }
std::string NotificationEventKeyV2::levelGroupForm() const { return form(Parts::LevelGroup); }
std::string NotificationEventKeyV2::episodeGroupForm() const { return form(Parts::EpisodeGroup); }

// The evaluator uses digest to recognise an exact repeat and one of the two group digests to find
// the history for escalation and cooldown.
std::string NotificationEventKeyV2::digest() const { return engine_digest(canonicalForm()); }
std::string NotificationEventKeyV2::levelGroupDigest() const { return engine_digest(levelGroupForm()); }
std::string NotificationEventKeyV2::episodeGroupDigest() const { return engine_digest(episodeGroupForm()); }
std::array<std::uint8_t, 32> NotificationEventKeyV2::digestBytes() const {
    return engine_digest_bytes(canonicalForm());
}

std::string notification_window_sample_digest(const NotificationAccountScopeV2& accountScope,
                                              std::string_view providerKey, std::string_view windowIdentifier) {
    std::string form;
    // "|sample" stands where a key form has "|rule=", so a sample text cannot equal a key text.
    // With no rule version in it, a window keeps its sample digest when the rule version changes.
    form.append(kFormPrefix).append("|sample|account=").append(accountScope.text());
    form.append("|provider=").append(providerKey).append("|window=").append(windowIdentifier);
    return engine_digest(form);
}

}  // namespace corvane_notifications
