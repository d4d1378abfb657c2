/*
 * Turns snapshot documents into typed records and back into JSON. On the way in, the text is
 * parsed, its schema number is checked, nested readers fill the wire record, and the snapshot type
 * then accepts or refuses the whole. On the way out, one set of templates fills either a
 * key-sorted tree or one that keeps insertion order, and the compact text is made from the latter.
 * Two further views leave identifiers out; the ledger's digest is taken over one of them.
 */
#include "core/models/mobile/mobile_json.h"

#include <span>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_read.h"
#include "core/models/json/json_writers.h"
#include "core/models/mobile/mobile_read.h"
#include "core/models/truth/truth_json.h"
#include "core/models/truth/truth_json_parts.h"

namespace corvane_models::mobile_snapshot_v3 {

using corvane_json::JsonErrorKind;
using corvane_json::ReadError;
using namespace truth_v2::json_parts;

namespace {

// ---------------------------------------------------------------- reading helpers

using reading::Record;
// A closed mobile record: undeclared keys refused.
Record closed(std::string name) { return Record::closed(std::move(name)); }
// The body of a tagged variant: undeclared keys (and the tag) skipped.
Record body(std::string name) { return Record::variant_body(std::move(name)); }

Instant read_instant(const json& v) { return reading::read_timestamp(v); }
std::string read_text(const json& v) { return reading::read_string(v); }

// The readers return plain values and have no error result of their own. The document reader
// therefore runs them inside read_document, which hands back either the finished wire record or an
// error.
MobileProviderKey read_provider_key(const json& v) { return take(MobileProviderKey::try_from(read_text(v))); }
MobileWindowKey read_window_key(const json& v) { return take(MobileWindowKey::try_from(read_text(v))); }

MobileResetValueV3 read_reset_value(const json& value) {
    MobileResetValueV3 out;
    // The pattern used by the record readers here: required and optional only register a key with
    // a callback, and the callbacks can run once read receives the value. They capture locals by
    // reference, so read has to be called before the function returns.
    auto r = closed("MobileResetValueV3");
    r.optional("resetsAt", [&](const json& v) { out.resetsAt = read_instant(v); });
    r.read(value, "struct MobileResetValueV3");
    return out;
}

// Reads a measured value together with where and when it was obtained. The caller supplies the
// reader for the value, so one template serves both percentages and reset times.
template <class T, class ReadValue>
MobileMetricObservationV3<T> read_observation(const json& value, ReadValue&& readValue) {
    MobileMetricObservationV3<T> out;
    auto r = closed("MobileMetricObservationV3");
    r.required("value", [&](const json& v) { out.value = readValue(v); });
    r.required("source", [&](const json& v) { out.source = truth_v2::read_truth_source(v, true); });
    r.required("confidence", [&](const json& v) { out.confidence = truth_v2::read_truth_confidence(v, true); });
    r.required("providerReadAt", [&](const json& v) { out.providerReadAt = read_instant(v); });
    r.read(value, "struct MobileMetricObservationV3");
    return out;
}

template <class T, class ReadValue>
MobileMetricStateV3<T> read_metric_state(const json& value, ReadValue&& readValue) {
    // read_tag yields a position in kMetricStateTags, and the switch depends on that table's
    // order: 0 is Known, 1 Unknown, 2 Stale, and the remaining tag is Error. A tag added to the
    // table without a case here would be read as Error.
    const std::size_t tag = reading::read_tag(value, "MobileMetricStateV3", names(truth_v2::kMetricStateTags));
    using S = MobileMetricStateV3<T>;
    S out;
    switch (tag) {
        case 0: {
            typename S::Known k;
            // The variant's fields sit in the same object as its tag. A closed record would refuse
            // the tag as an undeclared key, which is why the variants use body and the plain
            // records use closed.
            auto r = body("MobileMetricStateV3::Known");
            r.required("value", [&](const json& v) { k.value = readValue(v); });
            r.required("source", [&](const json& v) { k.source = truth_v2::read_truth_source(v, true); });
            r.required("confidence", [&](const json& v) { k.confidence = truth_v2::read_truth_confidence(v, true); });
            r.required("providerReadAt", [&](const json& v) { k.providerReadAt = read_instant(v); });
            r.read(value, "variant MobileMetricStateV3::Known");
            out.state = std::move(k);
            break;
        }
        case 1: {
            typename S::Unknown u;
            auto r = body("MobileMetricStateV3::Unknown");
            r.required("reason", [&](const json& v) { u.reason = truth_v2::read_unknown_reason(v, true); });
            r.read(value, "variant MobileMetricStateV3::Unknown");
            out.state = u;
            break;
        }
        case 2: {
            // Stale carries the same four facts as Known, but its value is stored under lastKnown
            // instead of value.
            typename S::Stale s;
            auto r = body("MobileMetricStateV3::Stale");
            r.required("lastKnown", [&](const json& v) { s.lastKnown = readValue(v); });
            r.required("source", [&](const json& v) { s.source = truth_v2::read_truth_source(v, true); });
            r.required("confidence", [&](const json& v) { s.confidence = truth_v2::read_truth_confidence(v, true); });
            r.required("providerReadAt", [&](const json& v) { s.providerReadAt = read_instant(v); });
            r.read(value, "variant MobileMetricStateV3::Stale");
            out.state = std::move(s);
            break;
        }
        default: {
            typename S::Error e;
            auto r = body("MobileMetricStateV3::Error");
            // Here lastKnown is a whole observation with its own source, confidence and time,
            // unlike the bare value under the same key in Stale. An error with no earlier reading
            // leaves it empty.
            r.optional("lastKnown", [&](const json& v) { e.lastKnown = read_observation<T>(v, readValue); });
            r.required("errorClass", [&](const json& v) { e.errorClass = truth_v2::read_truth_error_class(v, true); });
            r.read(value, "variant MobileMetricStateV3::Error");
            out.state = std::move(e);
            break;
        }
    }
    return out;
}

MobileBankedResetV3 read_banked_reset(const json& value) {
    MobileBankedResetV3 out;
    auto r = closed("MobileBankedResetV3");
    r.optional("expiresAt", [&](const json& v) { out.expiresAt = read_instant(v); });
    r.read(value, "struct MobileBankedResetV3");
    return out;
}

// ---------------------------------------------------------------- writing helpers

template <class J>
J reset_value_json(const MobileResetValueV3& v) {
    // J is either the key-sorted json or ordered_json. For ordered_json the order of these
    // assignments becomes the member order in the text, here and in the builders below, so moving
    // a line changes the written bytes.
    J o = J::object();
    o["resetsAt"] = optional_date<J>(v.resetsAt);
    return o;
}

template <class J>
J window_json(const MobileQuotaWindowV3& w) {
    J o = J::object();
    o["stableWindowID"] = w.stableWindowID;
    o["windowKey"] = w.windowKey.text();
    // An absent scope or duration leaves its key out altogether. Dates written through
    // optional_date differ: their key is assigned whether or not there is a value.
    if (w.scopeModelDisplayName) o["scopeModelDisplayName"] = *w.scopeModelDisplayName;
    if (w.durationSeconds) o["durationSeconds"] = *w.durationSeconds;
    // The value writer is passed in to match the reading side: metric_state_json builds the state
    // around it, and used_percent_json or reset_value_json supplies the inner value.
    o["usedPercent"] = metric_state_json<J>(w.usedPercent, used_percent_json<J>);
    o["reset"] = metric_state_json<J>(w.reset, reset_value_json<J>);
    return o;
}

template <class J>
J banked_reset_json(const MobileBankedResetV3& r) {
    J o = J::object();
    o["expiresAt"] = optional_date<J>(r.expiresAt);
    return o;
}

template <class J>
J wallet_json(const MobileWalletV3& w) {
    J o = J::object();
    o["bankedResetCount"] = banked_reset_count_json<J>(w.bankedResetCount);
    o["resetDetails"] = reset_details_json<J>(w.resetDetails, banked_reset_json<J>);
    // Pools keep the order they have in the vector; nothing is sorted here. The same holds for
    // windows, providers and ledger entries, so two snapshots with the same items in a different
    // order give different text.
    J pools = J::array();
    for (const auto& p : w.creditPools) {
        J po = J::object();
        po["origin"] = text_value<J>(truth_v2::text_of(p.origin));
        po["expiresAt"] = optional_date<J>(p.expiresAt);
        po["balance"] = money_json<J>(p.balance);
        pools.push_back(std::move(po));
    }
    o["creditPools"] = std::move(pools);
    o["refreshedAt"] = date_value<J>(w.refreshedAt);
    return o;
}

template <class J>
J costs_json(const MobileCostsV3& c) {
    J o = J::object();
    // The four amounts are independent, and each one that is absent drops its key. Costs with none
    // of them still produce an object holding observedAt.
    if (c.spendMtd) o["spendMtd"] = money_json<J>(*c.spendMtd);
    if (c.extraUsageSpendMtd) o["extraUsageSpendMtd"] = money_json<J>(*c.extraUsageSpendMtd);
    if (c.extraUsageCap) o["extraUsageCap"] = money_json<J>(*c.extraUsageCap);
    if (c.subscriptionPrice) o["subscriptionPrice"] = money_json<J>(*c.subscriptionPrice);
    o["observedAt"] = date_value<J>(c.observedAt);
    return o;
}

template <class J>
J provider_json(const MobileProviderV3& p) {
    J o = J::object();
    o["providerKey"] = p.providerKey.text();
    o["availability"] = text_value<J>(text_of(p.availability));
    o["readAt"] = date_value<J>(p.readAt);
    // An empty window list is written as an empty array, not left out, because the reader declares
    // windows as required. Wallet and costs are optional on both sides.
    J windows = J::array();
    for (const auto& w : p.windows) windows.push_back(window_json<J>(w));
    o["windows"] = std::move(windows);
    if (p.wallet) o["wallet"] = wallet_json<J>(*p.wallet);
    if (p.costs) o["costs"] = costs_json<J>(*p.costs);
    return o;
}

template <class J>
J entry_json(const ChangeLedgerEntryV1& e) {
    J o = J::object();
    o["providerKey"] = e.providerKey.text();
    o["stableWindowID"] = e.stableWindowID;
    o["eventKind"] = text_value<J>(text_of(e.eventKind));
    // A present zero is written as 0, since the test is on the optional and not on the number.
    // That keeps a known zero distinct from an absent value.
    if (e.previousBasisPoints) o["previousBasisPoints"] = *e.previousBasisPoints;
    if (e.currentBasisPoints) o["currentBasisPoints"] = *e.currentBasisPoints;
    o["observedAt"] = date_value<J>(e.observedAt);
    if (e.resetAt) o["resetAt"] = date_value<J>(*e.resetAt);
    return o;
}

// Used for both the written ledger and ledger_view. A change to how an entry is written therefore
// also changes the ledger identifiers computed from it, and stored identifiers would stop
// matching.
template <class J>
J entries_json(const std::vector<ChangeLedgerEntryV1>& entries) {
    J a = J::array();
    for (const auto& e : entries) a.push_back(entry_json<J>(e));
    return a;
}

// Writes ledgerContentID as stored; nothing is recomputed here. ledger_view is the form without
// it, which the identifier is computed from.
template <class J>
J ledger_json(const ChangeLedgerV1& l) {
    J o = J::object();
    o["usageTruthContentID"] = l.usageTruthContentID;
    o["ledgerContentID"] = l.ledgerContentID;
    o["entries"] = entries_json<J>(l.entries);
    return o;
}

// Used by both snapshot_json and content_view, which keeps the providers identical in the full
// snapshot and in its content view.
template <class J>
J providers_json(const std::vector<MobileProviderV3>& providers) {
    J a = J::array();
    for (const auto& p : providers) a.push_back(provider_json<J>(p));
    return a;
}

// The assignments set the member order of the compact text: schemaVersion first, and budget last
// when there is one.
template <class J>
J snapshot_json(const MobileSnapshotV3Wire& s) {
    J o = J::object();
    o["schemaVersion"] = s.schemaVersion;
    o["contentID"] = s.contentID;
    o["snapshotContentAt"] = date_value<J>(s.snapshotContentAt);
    o["snapshotTransportAt"] = date_value<J>(s.snapshotTransportAt);
    o["providers"] = providers_json<J>(s.providers);
    o["changeLedger"] = ledger_json<J>(s.changeLedger);
    if (s.budget) o["budget"] = money_json<J>(*s.budget);
    return o;
}

}  // namespace

// ---------------------------------------------------------------- readers

MobileProviderAvailabilityV3 read_availability(const json& value) {
    // The cast turns a position in the text table into an enumerator, so kAvailabilityTexts has to
    // list its texts in the order of the enum's values.
    return static_cast<MobileProviderAvailabilityV3>(
        reading::read_enum(value, "MobileProviderAvailabilityV3", names(kAvailabilityTexts)));
}

ChangeLedgerEventKindV1 read_event_kind(const json& value) {
    // The same rule applies here: UsageChanged is 0 and Reset is 1, so their texts must stand in
    // that order in kEventKindTexts. Swapping them would exchange the two kinds without any read
    // error.
    return static_cast<ChangeLedgerEventKindV1>(
        reading::read_enum(value, "ChangeLedgerEventKindV1", names(kEventKindTexts)));
}

MobileMetricStateV3<UsedPercent> read_mobile_used_percent_state(const json& value) {
    return read_metric_state<UsedPercent>(value, truth_v2::read_used_percent);
}

MobileMetricStateV3<MobileResetValueV3> read_mobile_reset_state(const json& value) {
    return read_metric_state<MobileResetValueV3>(value, read_reset_value);
}

MobileQuotaWindowV3 read_mobile_quota_window(const json& value) {
    std::string id;
    // Fields are gathered in locals and the record is built in one go at the end. The optional
    // lets the key start empty, with no placeholder key needed before the real one has been read.
    std::optional<MobileWindowKey> key;
    std::optional<std::string> scope;
    std::optional<std::uint64_t> duration;
    MobileMetricStateV3<UsedPercent> used;
    MobileMetricStateV3<MobileResetValueV3> reset;
    auto r = closed("MobileQuotaWindowV3");
    r.required("stableWindowID", [&](const json& v) { id = read_text(v); });
    r.required("windowKey", [&](const json& v) { key = read_window_key(v); });
    r.optional("scopeModelDisplayName", [&](const json& v) { scope = read_text(v); });
    r.optional("durationSeconds", [&](const json& v) { duration = reading::read_u64(v); });
    r.required("usedPercent", [&](const json& v) { used = read_mobile_used_percent_state(v); });
    r.required("reset", [&](const json& v) { reset = read_mobile_reset_state(v); });
    r.read(value, "struct MobileQuotaWindowV3");
    // Dereferencing key relies on windowKey being declared required and on read having completed.
    // Making that key optional would need a new check here.
    return MobileQuotaWindowV3{std::move(id), std::move(*key), std::move(scope), duration, std::move(used),
                               std::move(reset)};
}

MobileResetDetailsV3 read_mobile_reset_details(const json& value) {
    // As with metric states, the branches follow the order of kResetDetailsTags: 0 is Unavailable,
    // 1 is Known, and any other position is Capped.
    const std::size_t tag =
        reading::read_tag(value, "MobileResetDetailsV3", names(truth_v2::kResetDetailsTags));
    MobileResetDetailsV3 out;
    if (tag == 0) {
        MobileResetDetailsV3::Unavailable u;
        auto r = body("MobileResetDetailsV3::Unavailable");
        r.required("reason", [&](const json& v) { u.reason = truth_v2::read_unknown_reason(v, true); });
        r.read(value, "variant MobileResetDetailsV3::Unavailable");
        out.state = u;
    } else if (tag == 1) {
        MobileResetDetailsV3::Known k;
        auto r = body("MobileResetDetailsV3::Known");
        r.required("resets", [&](const json& v) { k.resets = reading::read_list(v, read_banked_reset); });
        r.read(value, "variant MobileResetDetailsV3::Known");
        out.state = std::move(k);
    } else {
        // Capped keeps totalCount beside the list, so the total does not have to be derived from
        // the number of resets listed. The two are not compared here.
        MobileResetDetailsV3::Capped c;
        auto r = body("MobileResetDetailsV3::Capped");
        r.required("resets", [&](const json& v) { c.resets = reading::read_list(v, read_banked_reset); });
        r.required("totalCount", [&](const json& v) { c.totalCount = reading::read_u32(v); });
        r.read(value, "variant MobileResetDetailsV3::Capped");
        out.state = std::move(c);
    }
    return out;
}

MobileCreditPoolV3 read_mobile_credit_pool(const json& value) {
    // Unknown is just a starting value; origin is a required key, so the callback replaces it. The
    // balance starts empty for the same reason as the keys of windows and providers.
    CreditOrigin origin = CreditOrigin::Unknown;
    std::optional<Instant> expiresAt;
    std::optional<MoneyValue> balance;
    auto r = closed("MobileCreditPoolV3");
    r.required("origin", [&](const json& v) { origin = truth_v2::read_credit_origin(v); });
    r.optional("expiresAt", [&](const json& v) { expiresAt = read_instant(v); });
    r.required("balance", [&](const json& v) { balance = truth_v2::read_money_value(v); });
    r.read(value, "struct MobileCreditPoolV3");
    return MobileCreditPoolV3{origin, expiresAt, std::move(*balance)};
}

MobileWalletV3 read_mobile_wallet(const json& value) {
    MobileWalletV3 out;
    auto r = closed("MobileWalletV3");
    r.required("bankedResetCount", [&](const json& v) { out.bankedResetCount = truth_v2::read_banked_reset_count(v); });
    r.required("resetDetails", [&](const json& v) { out.resetDetails = read_mobile_reset_details(v); });
    // read_list applies the given reader to the elements, so an undeclared key inside one pool is
    // refused by that pool's own closed record.
    r.required("creditPools", [&](const json& v) { out.creditPools = reading::read_list(v, read_mobile_credit_pool); });
    r.required("refreshedAt", [&](const json& v) { out.refreshedAt = read_instant(v); });
    r.read(value, "struct MobileWalletV3");
    return out;
}

MobileCostsV3 read_mobile_costs(const json& value) {
    MobileCostsV3 out;
    auto r = closed("MobileCostsV3");
    // All four amounts may be missing, but observedAt may not. This mirrors costs_json, which
    // drops absent amounts and writes the time unconditionally.
    r.optional("spendMtd", [&](const json& v) { out.spendMtd = truth_v2::read_money_value(v); });
    r.optional("extraUsageSpendMtd", [&](const json& v) { out.extraUsageSpendMtd = truth_v2::read_money_value(v); });
    r.optional("extraUsageCap", [&](const json& v) { out.extraUsageCap = truth_v2::read_money_value(v); });
    r.optional("subscriptionPrice", [&](const json& v) { out.subscriptionPrice = truth_v2::read_money_value(v); });
    r.required("observedAt", [&](const json& v) { out.observedAt = read_instant(v); });
    r.read(value, "struct MobileCostsV3");
    return out;
}

MobileProviderV3 read_mobile_provider(const json& value) {
    std::optional<MobileProviderKey> key;
    // NeverFetched and the zero instant are starting values for required keys, not defaults for a
    // document that lacks them.
    MobileProviderAvailabilityV3 availability = MobileProviderAvailabilityV3::NeverFetched;
    Instant readAt{};
    std::vector<MobileQuotaWindowV3> windows;
    std::optional<MobileWalletV3> wallet;
    std::optional<MobileCostsV3> costs;
    auto r = closed("MobileProviderV3");
    r.required("providerKey", [&](const json& v) { key = read_provider_key(v); });
    r.required("availability", [&](const json& v) { availability = read_availability(v); });
    r.required("readAt", [&](const json& v) { readAt = read_instant(v); });
    r.required("windows", [&](const json& v) { windows = reading::read_list(v, read_mobile_quota_window); });
    r.optional("wallet", [&](const json& v) { wallet = read_mobile_wallet(v); });
    r.optional("costs", [&](const json& v) { costs = read_mobile_costs(v); });
    r.read(value, "struct MobileProviderV3");
    // The dereference depends on providerKey staying a required key. The initialisers follow the
    // member order of the struct, so a new member has to be placed to match.
    return MobileProviderV3{std::move(*key), availability, readAt, std::move(windows), std::move(wallet),
                            std::move(costs)};
}

ChangeLedgerEntryV1 read_change_ledger_entry(const json& value) {
    std::optional<MobileProviderKey> key;
    std::string windowId;
    ChangeLedgerEventKindV1 kind = ChangeLedgerEventKindV1::UsageChanged;
    std::optional<std::uint16_t> previous, current;
    Instant observedAt{};
    std::optional<Instant> resetAt;
    auto r = closed("ChangeLedgerEntryV1");
    r.required("providerKey", [&](const json& v) { key = read_provider_key(v); });
    r.required("stableWindowID", [&](const json& v) { windowId = read_text(v); });
    r.required("eventKind", [&](const json& v) { kind = read_event_kind(v); });
    // read_u16 limits the number to what the field can hold, up to 65535. The tighter
    // kMaxBasisPoints limit belongs to validate_ledger_entries.
    r.optional("previousBasisPoints", [&](const json& v) { previous = reading::read_u16(v); });
    r.optional("currentBasisPoints", [&](const json& v) { current = reading::read_u16(v); });
    r.required("observedAt", [&](const json& v) { observedAt = read_instant(v); });
    r.optional("resetAt", [&](const json& v) { resetAt = read_instant(v); });
    r.read(value, "struct ChangeLedgerEntryV1");
    return ChangeLedgerEntryV1{std::move(*key), std::move(windowId), kind, previous, current, observedAt, resetAt};
}

// Takes both identifiers as plain text and the entries in document order. It does not sort,
// validate or recompute the digest, so a ledger fresh from this reader has passed the shape checks
// alone.
ChangeLedgerV1 read_change_ledger(const json& value) {
    ChangeLedgerV1 out;
    auto r = closed("ChangeLedgerV1");
    r.required("usageTruthContentID", [&](const json& v) { out.usageTruthContentID = read_text(v); });
    r.required("ledgerContentID", [&](const json& v) { out.ledgerContentID = read_text(v); });
    r.required("entries", [&](const json& v) { out.entries = reading::read_list(v, read_change_ledger_entry); });
    r.read(value, "struct ChangeLedgerV1");
    return out;
}

// Builds the wire form, which is not yet an accepted snapshot; MobileSnapshotV3::try_from makes
// that decision. The schema number is read again here because the closed record must declare the
// key.
MobileSnapshotV3Wire read_mobile_snapshot_v3_wire(const json& value) {
    MobileSnapshotV3Wire wire;
    auto r = closed("MobileSnapshotV3Wire");
    r.required("schemaVersion",
               [&](const json& v) { wire.schemaVersion = reading::read_u16(v); });
    r.required("contentID", [&](const json& v) { wire.contentID = read_text(v); });
    r.required("snapshotContentAt", [&](const json& v) { wire.snapshotContentAt = read_instant(v); });
    r.required("snapshotTransportAt", [&](const json& v) { wire.snapshotTransportAt = read_instant(v); });
    r.required("providers", [&](const json& v) { wire.providers = reading::read_list(v, read_mobile_provider); });
    r.required("changeLedger", [&](const json& v) { wire.changeLedger = read_change_ledger(v); });
    r.optional("budget", [&](const json& v) { wire.budget = truth_v2::read_money_value(v); });
    r.read(value, "struct MobileSnapshotV3Wire");
    return wire;
}

// ---------------------------------------------------------------- writers

json to_json(const MobileQuotaWindowV3& v) { return window_json<json>(v); }
json to_json(const MobileWalletV3& v) { return wallet_json<json>(v); }
json to_json(const MobileCostsV3& v) { return costs_json<json>(v); }
json to_json(const MobileProviderV3& v) { return provider_json<json>(v); }
json to_json(const ChangeLedgerEntryV1& v) { return entry_json<json>(v); }
json to_json(const ChangeLedgerV1& v) { return ledger_json<json>(v); }
// Goes through wire() so that a snapshot and its wire form share one builder. This tree sorts its
// keys; to_ordered_json gives the declared order.
json to_json(const MobileSnapshotV3& v) { return snapshot_json<json>(v.wire()); }

ordered_json to_ordered_json(const MobileSnapshotV3& v) { return snapshot_json<ordered_json>(v.wire()); }

// Uses the ordered tree so that the text follows the assignment order in snapshot_json. Passing
// the sorted tree instead would put budget first.
std::string write_mobile_snapshot_v3(const MobileSnapshotV3& snapshot) {
    return corvane_json::write_compact_json(to_ordered_json(snapshot));
}

// Leaves out contentID and snapshotTransportAt, so two wire records that differ in those alone
// give the same view. The ledger is included together with its own identifier.
json content_view(const MobileSnapshotV3Wire& s) {
    json o = json::object();
    o["schemaVersion"] = s.schemaVersion;
    o["snapshotContentAt"] = date_value<json>(s.snapshotContentAt);
    o["providers"] = providers_json<json>(s.providers);
    o["changeLedger"] = ledger_json<json>(s.changeLedger);
    // An absent budget is an explicit null here, while snapshot_json drops the key. The two forms
    // are not interchangeable as digest input.
    o["budget"] = s.budget ? money_json<json>(*s.budget) : json(nullptr);
    return o;
}

// The input for the ledger digest. Its key ends in Id, where the written ledger uses
// usageTruthContentID; the spelling is part of the hashed text, so aligning the two would change
// the computed identifiers.
json ledger_view(const ChangeLedgerV1& ledger) {
    json o = json::object();
    o["usageTruthContentId"] = ledger.usageTruthContentID;
    o["entries"] = entries_json<json>(ledger.entries);
    return o;
}

// ---------------------------------------------------------------- documents

Expected<MobileSnapshotV3, MobileDocumentError> read_mobile_snapshot_v3_document(std::string_view text) {
    using K = MobileDocumentErrorKind;
    auto parsed = corvane_json::parse_json_tree(text);
    if (!parsed) return MobileDocumentError{K::MalformedJson, parsed.error().message, parsed.error(), std::nullopt};
    const json& tree = *parsed;
    const auto version = tree.is_object() ? tree.find("schemaVersion") : tree.end();
    // The number has to be stored as an unsigned integer: a version written as a string, a
    // negative number or with a decimal point counts as unsupported. Checking this before the full
    // read means another schema is reported as such, not as a list of unknown keys.
    if (!tree.is_object() || version == tree.end() || !version->is_number_unsigned() ||
        version->get<std::uint64_t>() != kSchemaVersion)
        return MobileDocumentError{K::UnsupportedSchema, "unsupported schema", std::nullopt, std::nullopt};
    // From here on a failure concerns the shape or a field of a document with the right schema
    // number, and the error keeps the reader's own details.
    auto wire = corvane_json::read_document([&] { return read_mobile_snapshot_v3_wire(tree); });
    if (!wire) return MobileDocumentError{K::ReadFailure, wire.error().message, wire.error(), std::nullopt};
    // The shape is known to be right by now; try_from judges the content as a whole. Its refusal
    // is reported as Rejected with the model error attached, so callers can tell it from a read
    // failure.
    auto snapshot = MobileSnapshotV3::try_from(std::move(wire).value());
    if (!snapshot) return MobileDocumentError{K::Rejected, snapshot.error().message(), std::nullopt, snapshot.error()};
    return std::move(snapshot).value();
}

}  // namespace corvane_models::mobile_snapshot_v3
