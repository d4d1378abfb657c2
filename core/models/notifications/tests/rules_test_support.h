/*
 * Lets a test describe a snapshot in a few calls and run the evaluator on it. Windows go into
 * providers, providers into a snapshot, and `run` adds the catalog, account, settings, ledger and
 * device before evaluating. The same fixed device digest is used for the default device scope and
 * for empty ledgers, so the two match. Many builders call `.value()` directly and so expect valid
 * arguments.
 */
#pragma once
// Builders for the evaluator tests: snapshot records assembled directly, so a
// test states only the readings it is about.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/json/json_dates.h"
#include "core/models/notifications/engine_digest.h"
#include "core/models/notifications/evaluator.h"

namespace rules_test {

namespace cn = corvane_notifications;
namespace mobile = corvane_models::mobile_snapshot_v3;
namespace tv = corvane_models::truth_v2;
using cn::Instant;
using Ev = cn::NotificationEventV2;

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. Text that does not parse fails the test and yields `Instant{}`.
inline Instant at(std::string_view text) {
    auto parsed = corvane_json::parse_wire_date(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Instant{};
}
// Negative seconds give an earlier instant.
inline Instant plus(Instant t, long long seconds) { return t + std::chrono::seconds(seconds); }

// Computed on the first call and then shared by reference.
inline const std::string& device_digest() {
    static const std::string d = cn::engine_digest("device-1");
    return d;
}
inline cn::NotificationAccountScopeV2 account() { return cn::NotificationAccountScopeV2::fromAccountIdentifier("acct-1"); }
inline cn::NotificationDeviceScopeV2 device(bool permission = true, bool repair = false) {
    return cn::NotificationDeviceScopeV2::create(device_digest(), permission, repair).value();
}
inline cn::NotificationDecisionLedgerV2 empty_ledger() { return cn::NotificationDecisionLedgerV2::empty(device_digest()).value(); }

// Defaults without quiet hours or cap unless a test asks for them.
inline cn::NotificationSettingsV2 plain_settings() {
    auto s = cn::NotificationSettingsV2::defaults();
    s.quietHours.reset();
    s.dailyCap.reset();
    return s;
}

inline mobile::MobileProviderKey pkey(std::string_view text) { return mobile::MobileProviderKey::parse(text).value(); }

using UsedState = mobile::MobileMetricStateV3<tv::UsedPercent>;
using ResetState = mobile::MobileMetricStateV3<mobile::MobileResetValueV3>;

inline UsedState known(std::uint16_t bp, Instant readAt) {
    return UsedState{UsedState::Known{tv::UsedPercent::from_wire({bp}).value(), tv::TruthSource::ProviderApi,
                                      tv::TruthConfidence::Official, readAt}};
}
// Takes the same reading as `known` but wraps it in the Stale state, so a test can change the
// state alone.
inline UsedState stale_used(std::uint16_t bp, Instant readAt) {
    return UsedState{UsedState::Stale{tv::UsedPercent::from_wire({bp}).value(), tv::TruthSource::ProviderApi,
                                      tv::TruthConfidence::Official, readAt}};
}
// Without a time the state is Unknown and `readAt` is not used.
inline ResetState reset_at(std::optional<Instant> t, Instant readAt) {
    if (!t) return ResetState{ResetState::Unknown{}};
    return ResetState{ResetState::Known{mobile::MobileResetValueV3{t}, tv::TruthSource::ProviderApi,
                                        tv::TruthConfidence::Official, readAt}};
}

inline mobile::MobileQuotaWindowV3 window(std::string_view provider, std::string_view key,
                                          std::optional<std::uint64_t> duration, UsedState used,
                                          ResetState reset = ResetState{ResetState::Unknown{}}) {
    mobile::MobileQuotaWindowV3 w{std::string(), mobile::MobileWindowKey::parse(key).value(), std::nullopt, duration,
                                  std::move(used), std::move(reset)};
    // Filled in last because the ID is derived from the parsed key held in `w`. The provider text
    // is used for nothing else here, so pass the same text to `provider`; no check compares the
    // two.
    w.stableWindowID = mobile::mobile_stable_window_id(pkey(provider), w.windowKey, duration);
    return w;
}

inline mobile::MobileProviderV3 provider(std::string_view key, std::vector<mobile::MobileQuotaWindowV3> windows,
                                         mobile::MobileProviderAvailabilityV3 availability =
                                             mobile::MobileProviderAvailabilityV3::Active) {
    mobile::MobileProviderV3 p{pkey(key), availability, Instant{}, std::move(windows), std::nullopt, std::nullopt};
    return p;
}

// Content and transport times are set to the same instant; a test that needs them apart must
// change the result.
inline mobile::MobileSnapshotV3Wire snapshot(Instant contentAt, std::vector<mobile::MobileProviderV3> providers) {
    mobile::MobileSnapshotV3Wire w;
    w.snapshotContentAt = contentAt;
    w.snapshotTransportAt = contentAt;
    w.providers = std::move(providers);
    return w;
}

inline tv::MoneyValue money(std::int64_t amount, tv::MoneySemantic semantic, std::string_view currency = "USD") {
    return tv::MoneyValue::create(amount, currency, tv::MoneyPeriod::CalendarMonth, semantic).value();
}

// Without a ledger the evaluation starts from an empty one. To test a sequence, pass in the ledger
// that holds the earlier state.
inline cn::NotificationEvaluationV2 run(const mobile::MobileSnapshotV3Wire& snap, Instant now,
                                        const cn::NotificationSettingsV2& settings = plain_settings(),
                                        std::optional<cn::NotificationDecisionLedgerV2> ledger = std::nullopt,
                                        const cn::NotificationDeviceScopeV2& dev = device()) {
    auto r = cn::evaluate_notifications_v2_records(cn::NotificationCatalogV2::current(), ledger ? *ledger : empty_ledger(),
                                                   snap, account(), settings, dev, now);
    EXPECT_TRUE(r.ok());
    // Keeps the caller going after the failure above, with a result that holds no decisions.
    if (!r.ok()) return cn::NotificationEvaluationV2{{}, empty_ledger(), 0};
    return std::move(r).value();
}

// Returns pointers into `e.decisions` in their original order, so they hold only while `e` lives
// and its decisions are unchanged.
inline std::vector<const cn::NotificationDecisionV2*> of(const cn::NotificationEvaluationV2& e, Ev event) {
    std::vector<const cn::NotificationDecisionV2*> out;
    for (const auto& d : e.decisions)
        if (d.event() == event) out.push_back(&d);
    return out;
}
// The pointers would outlive a temporary evaluation: keep it in a variable,
// or count with count_of.
std::vector<const cn::NotificationDecisionV2*> of(const cn::NotificationEvaluationV2&&, Ev) = delete;

// Accepts a temporary: `e` is an lvalue in here, so the usable overload of `of` is chosen, and the
// pointers are dropped before the temporary ends.
inline std::size_t count_of(const cn::NotificationEvaluationV2& e, Ev event) { return of(e, event).size(); }

inline std::string outcome_name(const cn::NotificationDecisionOutcomeV2& o) {
    // Indexed by the position of the active alternative, so this order must match the variant's. A
    // new alternative needs a name at the same place, or the lookup gives a wrong name or runs
    // past the end.
    static const char* names[] = {"Post", "Deduped", "QuietHours", "Stale", "SuppressedByLimitReached",
                                  "PermissionDenied", "Capped"};
    std::string out = names[o.value.index()];
    // Only a post carries a level: escalation 2 gives "Post(2)", while the others stay bare names.
    if (auto* p = std::get_if<cn::NotificationDecisionOutcomeV2::Post>(&o.value))
        out += "(" + std::to_string(p->escalationLevel) + ")";
    return out;
}

}  // namespace rules_test
