/*
 * Converts usage-truth records between JSON trees and the checked model types, and builds on that
 * a document reader and an operation that moves a raw document's transport time forward. On the
 * way in, a parsed tree passes the schema probe, then nested readers fill plain wire structs, and
 * from_wire turns those into model values at each level that has such a step. Readers only
 * register handlers with a RecordReader; the values arrive when read runs, so nothing may be used
 * before that call. On the way out, templates over the JSON type build the same fields for both
 * the plain and the ordered tree. Nothing is shared between calls: each record reader owns the
 * scratch object that its array form is unpacked into.
 */
#include "core/models/truth/truth_json.h"

#include <initializer_list>
#include <limits>
#include <span>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_read.h"
#include "core/models/json/json_writers.h"
#include "core/models/truth/truth_json_parts.h"

namespace corvane_models::truth_v2 {

using corvane_json::JsonErrorKind;
using corvane_json::ReadError;
using corvane_json::RecordReader;

using namespace json_parts;

namespace {

// ---------------------------------------------------------------- reading helpers

// Records may come as an array of their values in declaration order; the first
// `minimum` positions are needed, later ones may end early only where every
// remaining field can be absent. Any other kind is refused naming the record.
const json& as_object(const json& value, std::string_view record, std::initializer_list<const char*> keys,
                      std::size_t minimum, json& scratch) {
    // The object form is returned as it is, without a copy, so the result refers either to the
    // caller's value or to the caller's scratch. Both must outlive the reader that uses it.
    if (value.is_object()) return value;
    if (!value.is_array()) corvane_json::throw_wrong_kind(value, "struct " + std::string(record));
    // Both ends are checked before any element is used. With two keys and a minimum of 1, arrays
    // of one or two elements pass, while an empty one or one of three is refused. Three elements
    // for the four keys of MoneyValueWire give "invalid length 3, expected struct MoneyValueWire
    // with 4 elements".
    if (value.size() < minimum || value.size() > keys.size()) {
        throw ReadError(JsonErrorKind::WrongLength,
                        "invalid length " + std::to_string(value.size()) + ", expected struct " +
                            std::string(record) + " with " + std::to_string(keys.size()) + " elements");
    }
    // The named object is built in the caller's scratch because the function returns a reference;
    // a local object would be gone by the time the fields are read.
    scratch = json::object();
    std::size_t i = 0;
    // Elements are matched to keys by position alone, so the key list has to keep the wire order
    // of the fields. When the array ends early the remaining keys are left out rather than set to
    // null, and the reader then treats them like keys missing from an object.
    for (const char* key : keys) {
        if (i >= value.size()) break;
        scratch[key] = value[i++];
    }
    return scratch;
}

Instant read_instant(const json& v) { return corvane_json::read_date(v); }

std::string read_text(const json& v) { return corvane_json::read_string(v); }

// Reads an enumeration whose unrecognised texts fall to the last entry of its table. The index
// from read_enum is cast straight to E, so the table and the enumerators must keep the same order,
// and a new text must go before the catch-all entry in both.
template <class E, std::size_t N>
E read_catch_all(const json& value, std::string_view name, const std::array<std::string_view, N>& texts,
                 bool inVariantBody) {
    corvane_json::EnumOptions options;
    options.catchAll = corvane_json::CatchAll::LastVariant;
    options.acceptObjectForm = true;
    // An empty object stands for null only when the enumeration sits inside a tagged variant body,
    // so each caller has to say where it is reading from.
    options.emptyObjectAsNull = inVariantBody;
    return static_cast<E>(corvane_json::read_enum(value, name, names(texts), options));
}

// A tagged value's variant body: an object (the "state" key and every other
// undeclared key skipped) or the array form after the tag.
RecordReader body(std::string name) { return RecordReader::variant_body(std::move(name)); }

// Checks the outer kind only, and runs before read_tag so that a string, number or null is refused
// with the name of the tagged type. The tag itself is looked up afterwards.
void require_tagged_kind(const json& value, std::string_view name) {
    if (!value.is_object() && !value.is_array())
        corvane_json::throw_wrong_kind(value, "internally tagged enum " + std::string(name));
}

// Reads a value with its provenance, leaving the value's own format to readValue so that
// percentages and resets share one reader. The minimum of 4 equals the number of keys, so the
// array form cannot end early.
template <class T, class ReadValue>
MetricObservation<T> read_observation(const json& value, ReadValue&& readValue) {
    json scratch;
    const json& obj = as_object(value, "MetricObservation", {"value", "source", "confidence", "providerReadAt"}, 4,
                                scratch);
    MetricObservation<T> out;
    RecordReader r("MetricObservation");
    // The handlers capture out by reference and run inside r.read, so out has to be declared
    // before them and stay in place until that call returns.
    r.required("value", [&](const json& v) { out.value = readValue(v); });
    // The enumerations are read with the variant-body rule although this is a plain record:
    // read_metric_state reaches it from inside the body of its Error state.
    r.required("source", [&](const json& v) { out.source = read_truth_source(v, true); });
    r.required("confidence", [&](const json& v) { out.confidence = read_truth_confidence(v, true); });
    r.required("providerReadAt", [&](const json& v) { out.providerReadAt = read_instant(v); });
    r.read(obj);
    return out;
}

// Reads a metric in one of four states. The tag picks the state first, then a reader for that
// state's fields goes over the same value again, so each state can demand its own set of fields.
template <class T, class ReadValue>
MetricState<T> read_metric_state(const json& value, ReadValue&& readValue) {
    require_tagged_kind(value, "MetricState");
    const std::size_t tag = corvane_json::read_tag(value, "MetricState", names(kMetricStateTags));
    MetricState<T> out;
    // The cases are positions in kMetricStateTags: 0 is Known, 1 Unknown, 2 Stale, and the rest
    // Error. Reordering that table without these cases would read one state's fields as another's.
    switch (tag) {
        case 0: {
            typename MetricState<T>::Known k;
            auto r = body("MetricState::Known");
            r.required("value", [&](const json& v) { k.value = readValue(v); });
            r.required("source", [&](const json& v) { k.source = read_truth_source(v, true); });
            r.required("confidence", [&](const json& v) { k.confidence = read_truth_confidence(v, true); });
            r.required("providerReadAt", [&](const json& v) { k.providerReadAt = read_instant(v); });
            r.read(value);
            out.state = std::move(k);
            break;
        }
        case 1: {
            typename MetricState<T>::Unknown u;
            auto r = body("MetricState::Unknown");
            r.required("reason", [&](const json& v) { u.reason = read_unknown_reason(v, true); });
            r.read(value);
            out.state = u;
            break;
        }
        case 2: {
            typename MetricState<T>::Stale s;
            auto r = body("MetricState::Stale");
            // Stale requires its last known value, as a bare value with source, confidence and
            // read time beside it. Error differs in both respects: its lastKnown is optional and
            // is a complete nested observation.
            r.required("lastKnown", [&](const json& v) { s.lastKnown = readValue(v); });
            r.required("source", [&](const json& v) { s.source = read_truth_source(v, true); });
            r.required("confidence", [&](const json& v) { s.confidence = read_truth_confidence(v, true); });
            r.required("providerReadAt", [&](const json& v) { s.providerReadAt = read_instant(v); });
            r.read(value);
            out.state = std::move(s);
            break;
        }
        default: {
            typename MetricState<T>::Error e;
            auto r = body("MetricState::Error");
            // readValue is passed on as an lvalue and not forwarded, since the handler may only
            // borrow the caller's function. If lastKnown is absent the field stays unset and the
            // error class alone describes the state.
            r.optional("lastKnown", [&](const json& v) { e.lastKnown = read_observation<T>(v, readValue); });
            r.required("errorClass", [&](const json& v) { e.errorClass = read_truth_error_class(v, true); });
            r.read(value);
            out.state = std::move(e);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- writing helpers

template <class J>
J reset_value_json(const ResetValue& r) {
    J o = J::object();
    o["resetsAt"] = optional_date<J>(r.resetsAt);
    if (r.resetInstanceId) o["resetInstanceId"] = *r.resetInstanceId;
    return o;
}

// Keys are set in the order in which read_quota_window lists them, which matters for the ordered
// tree because it keeps insertion order. durationSeconds is dropped when unset, matching its
// optional handler on the reading side.
template <class J>
J quota_window_json(const QuotaWindow& w) {
    J o = J::object();
    o["stableWindowID"] = w.stableWindowID;
    o["providerWindowKey"] = w.providerWindowKey;
    o["kind"] = w.kind;
    o["scope"] = w.scope;
    o["period"] = text_value<J>(text_of(w.period));
    if (w.durationSeconds) o["durationSeconds"] = *w.durationSeconds;
    // The state writer takes the value writer as an argument, the mirror of read_metric_state and
    // its readValue, so both metrics of a window share one layout for their states.
    o["usedPercent"] = metric_state_json<J>(w.usedPercent, used_percent_json<J>);
    o["reset"] = metric_state_json<J>(w.reset, reset_value_json<J>);
    return o;
}

template <class J>
J banked_reset_json(const BankedReset& b) {
    J o = J::object();
    o["stableResetId"] = b.stableResetId;
    o["expiresAt"] = optional_date<J>(b.expiresAt);
    return o;
}

template <class J>
J credit_pool_json(const CreditPool& p) {
    J o = J::object();
    o["stablePoolId"] = p.stablePoolId();
    o["origin"] = text_value<J>(text_of(p.origin()));
    o["expiresAt"] = optional_date<J>(p.expiresAt());
    o["balance"] = money_json<J>(p.balance());
    return o;
}

// The creditPools key is written even for a wallet without pools, as an empty array, although the
// reader would accept an object without it.
template <class J>
J wallet_json(const QuotaWallet& w) {
    J o = J::object();
    o["bankedResetCount"] = banked_reset_count_json<J>(w.bankedResetCount());
    o["resetDetails"] = reset_details_json<J>(w.resetDetails(), banked_reset_json<J>);
    J pools = J::array();
    for (const auto& p : w.creditPools()) pools.push_back(credit_pool_json<J>(p));
    o["creditPools"] = std::move(pools);
    o["refreshedAt"] = date_value<J>(w.refreshedAt());
    return o;
}

template <class J>
J spend_json(const SpendRecord& s) {
    J o = J::object();
    o["stableRecordId"] = s.stableRecordId();
    o["providerId"] = s.providerId();
    o["amount"] = money_json<J>(s.amount());
    o["observedAt"] = date_value<J>(s.observedAt());
    return o;
}

template <class J>
J credit_balance_json(const CreditBalanceRecord& c) {
    J o = J::object();
    o["stableRecordId"] = c.stableRecordId();
    o["providerId"] = c.providerId();
    o["stablePoolId"] = c.stablePoolId();
    o["balance"] = money_json<J>(c.balance());
    o["observedAt"] = date_value<J>(c.observedAt());
    return o;
}

// Writes the state tag first and then only the fields of the active state, in the shape
// read_provider_truth_status expects. A partial status becomes an object with "state" set to
// "partial" and an "errors" array, which is written even when it is empty.
template <class J>
J status_json(const ProviderTruthStatus& s) {
    J o = J::object();
    if (std::holds_alternative<ProviderTruthStatus::Complete>(s.state)) {
        o["state"] = "complete";
    } else if (const auto* p = std::get_if<ProviderTruthStatus::Partial>(&s.state)) {
        o["state"] = "partial";
        J errors = J::array();
        for (auto e : p->errors) errors.push_back(text_value<J>(text_of(e)));
        o["errors"] = std::move(errors);
    } else {
        o["state"] = "error";
        // The last branch assumes that whatever is neither Complete nor Partial is Error. Another
        // alternative added to the variant would end up here and make std::get throw, so it needs
        // a branch of its own before this one.
        o["errorClass"] = text_value<J>(text_of(std::get<ProviderTruthStatus::Error>(s.state).errorClass));
    }
    return o;
}

template <class J>
J provider_json(const ProviderTruth& p) {
    J o = J::object();
    o["stableProviderId"] = p.stableProviderId();
    o["providerReadAt"] = date_value<J>(p.providerReadAt());
    o["status"] = status_json<J>(p.status());
    J windows = J::array();
    for (const auto& w : p.quotaWindows()) windows.push_back(quota_window_json<J>(w));
    o["quotaWindows"] = std::move(windows);
    // The wallet key is left out when the provider has no wallet, so absence and an empty wallet
    // stay distinct. The three lists are different: they are written even when empty.
    if (p.wallet()) o["wallet"] = wallet_json<J>(*p.wallet());
    J spend = J::array();
    for (const auto& s : p.spendRecords()) spend.push_back(spend_json<J>(s));
    o["spendRecords"] = std::move(spend);
    J balances = J::array();
    for (const auto& c : p.creditBalanceRecords()) balances.push_back(credit_balance_json<J>(c));
    o["creditBalanceRecords"] = std::move(balances);
    return o;
}

// Writes the stored contentID as it stands and does not compute it again, so the envelope handed
// in must already carry the identifier that belongs to its content.
template <class J>
J envelope_json(const SnapshotEnvelope& e) {
    J o = J::object();
    o["schemaVersion"] = e.schemaVersion();
    o["contentID"] = e.contentID();
    o["snapshotContentAt"] = date_value<J>(e.snapshotContentAt());
    o["snapshotTransportAt"] = date_value<J>(e.snapshotTransportAt());
    J providers = J::array();
    for (const auto& p : e.providers()) providers.push_back(provider_json<J>(p));
    o["providers"] = std::move(providers);
    return o;
}

}  // namespace

// ---------------------------------------------------------------- enumerations

TruthSource read_truth_source(const json& value, bool inVariantBody) {
    return read_catch_all<TruthSource>(value, "TruthSource", kTruthSourceTexts, inVariantBody);
}
TruthConfidence read_truth_confidence(const json& value, bool inVariantBody) {
    return read_catch_all<TruthConfidence>(value, "TruthConfidence", kTruthConfidenceTexts, inVariantBody);
}
UnknownReason read_unknown_reason(const json& value, bool inVariantBody) {
    return read_catch_all<UnknownReason>(value, "UnknownReason", kUnknownReasonTexts, inVariantBody);
}
TruthErrorClass read_truth_error_class(const json& value, bool inVariantBody) {
    return read_catch_all<TruthErrorClass>(value, "TruthErrorClass", kTruthErrorClassTexts, inVariantBody);
}
// Unlike the four readers above, this one and the two period readers take no flag: their values
// are fields of plain records, so an empty object is not treated as null.
CreditOrigin read_credit_origin(const json& value) {
    return read_catch_all<CreditOrigin>(value, "CreditOrigin", kCreditOriginTexts, false);
}
MoneyPeriod read_money_period(const json& value) {
    return read_catch_all<MoneyPeriod>(value, "MoneyPeriod", kMoneyPeriodTexts, false);
}
QuotaPeriod read_quota_period(const json& value) {
    return read_catch_all<QuotaPeriod>(value, "QuotaPeriod", kQuotaPeriodTexts, false);
}
// Calls read_enum directly, without the catch-all and object-form options that read_catch_all
// sets, so an unrecognised semantic is not asked to fall back to some other one. The cast still
// ties the text table to the order of the enumerators.
MoneySemantic read_money_semantic(const json& value) {
    return static_cast<MoneySemantic>(corvane_json::read_enum(value, "MoneySemantic", names(kMoneySemanticTexts)));
}

// ---------------------------------------------------------------- records

MoneyValue read_money_value(const json& value) {
    json scratch;
    const json& obj = as_object(value, "MoneyValueWire", {"amountMinor", "currency", "period", "semantic"}, 4, scratch);
    MoneyValueWire wire;
    RecordReader r("MoneyValueWire");
    r.required("amountMinor", [&](const json& v) { wire.amountMinor = corvane_json::read_integer<std::int64_t>(v); });
    r.required("currency", [&](const json& v) { wire.currency = read_text(v); });
    r.required("period", [&](const json& v) { wire.period = read_money_period(v); });
    r.required("semantic", [&](const json& v) { wire.semantic = read_money_semantic(v); });
    r.read(obj);
    return take(MoneyValue::from_wire(std::move(wire)));
}

// The single field is an unsigned 16-bit count of basis points, hundredths of a percent, so 2550
// means 25.5 percent. The array form is therefore an array of exactly one number.
UsedPercent read_used_percent(const json& value) {
    json scratch;
    const json& obj = as_object(value, "UsedPercentWire", {"basisPoints"}, 1, scratch);
    UsedPercentWire wire;
    RecordReader r("UsedPercentWire");
    r.required("basisPoints", [&](const json& v) { wire.basisPoints = corvane_json::read_integer<std::uint16_t>(v); });
    r.read(obj);
    return take(UsedPercent::from_wire(wire));
}

// Fills the result directly, with no from_wire step. Both fields are optional, so an empty object
// gives a reset with neither set, whereas an empty array is refused because the minimum is one
// element.
ResetValue read_reset_value(const json& value) {
    json scratch;
    // The array form may stop after resetsAt.
    const json& obj = as_object(value, "ResetValue", {"resetsAt", "resetInstanceId"}, 1, scratch);
    ResetValue out;
    RecordReader r("ResetValue");
    r.optional("resetsAt", [&](const json& v) { out.resetsAt = read_instant(v); });
    r.optional("resetInstanceId", [&](const json& v) { out.resetInstanceId = read_text(v); });
    r.read(obj);
    return out;
}

MetricObservation<UsedPercent> read_used_percent_observation(const json& value) {
    return read_observation<UsedPercent>(value, read_used_percent);
}
MetricObservation<ResetValue> read_reset_observation(const json& value) {
    return read_observation<ResetValue>(value, read_reset_value);
}
MetricState<UsedPercent> read_used_percent_state(const json& value) {
    return read_metric_state<UsedPercent>(value, read_used_percent);
}
MetricState<ResetValue> read_reset_state(const json& value) {
    return read_metric_state<ResetValue>(value, read_reset_value);
}

// The array form needs all eight positions even though durationSeconds is optional, because the
// two metrics that follow it are required and are found by position. The window is filled
// directly, with no from_wire step here.
QuotaWindow read_quota_window(const json& value) {
    json scratch;
    const json& obj = as_object(value, "QuotaWindow",
                                {"stableWindowID", "providerWindowKey", "kind", "scope", "period", "durationSeconds",
                                 "usedPercent", "reset"},
                                8, scratch);
    QuotaWindow w;
    RecordReader r("QuotaWindow");
    r.required("stableWindowID", [&](const json& v) { w.stableWindowID = read_text(v); });
    r.required("providerWindowKey", [&](const json& v) { w.providerWindowKey = read_text(v); });
    r.required("kind", [&](const json& v) { w.kind = read_text(v); });
    r.required("scope", [&](const json& v) { w.scope = read_text(v); });
    r.required("period", [&](const json& v) { w.period = read_quota_period(v); });
    r.optional("durationSeconds",
               [&](const json& v) { w.durationSeconds = corvane_json::read_integer<std::uint64_t>(v); });
    r.required("usedPercent", [&](const json& v) { w.usedPercent = read_used_percent_state(v); });
    r.required("reset", [&](const json& v) { w.reset = read_reset_state(v); });
    r.read(obj);
    return w;
}

// In object form expiresAt may be left out, but the array form must have both positions, as the
// minimum of 2 equals the number of keys.
BankedReset read_banked_reset(const json& value) {
    json scratch;
    const json& obj = as_object(value, "BankedReset", {"stableResetId", "expiresAt"}, 2, scratch);
    BankedReset b;
    RecordReader r("BankedReset");
    r.required("stableResetId", [&](const json& v) { b.stableResetId = read_text(v); });
    r.optional("expiresAt", [&](const json& v) { b.expiresAt = read_instant(v); });
    r.read(obj);
    return b;
}

// Keeps "observed none" apart from "not known": an Observed count of 0 is a real reading, while
// Unknown carries a reason in place of a number. Tag position 0 has to be Unknown, as any other
// position is read as Observed.
BankedResetCount read_banked_reset_count(const json& value) {
    require_tagged_kind(value, "BankedResetCount");
    const std::size_t tag = corvane_json::read_tag(value, "BankedResetCount", names(kBankedResetCountTags));
    BankedResetCount out;
    if (tag == 0) {
        BankedResetCount::Unknown u;
        auto r = body("BankedResetCount::Unknown");
        r.required("reason", [&](const json& v) { u.reason = read_unknown_reason(v, true); });
        r.read(value);
        out.state = u;
    } else {
        BankedResetCount::Observed o;
        auto r = body("BankedResetCount::Observed");
        r.required("count", [&](const json& v) { o.count = corvane_json::read_integer<std::uint32_t>(v); });
        r.read(value);
        out.state = o;
    }
    return out;
}

// Tells a full list of resets (Known) from a shortened one (Capped), which also carries the total.
// For example, three listed resets with a totalCount of 5 leave two unlisted. Positions 0 and 1 of
// the tag table are Unavailable and Known, and the last branch takes the rest as Capped.
ResetDetails read_reset_details(const json& value) {
    require_tagged_kind(value, "ResetDetails");
    const std::size_t tag = corvane_json::read_tag(value, "ResetDetails", names(kResetDetailsTags));
    // Known and Capped share this list reader, so an entry is read in the same way whether or not
    // the list is complete.
    auto readResets = [](const json& v) { return corvane_json::read_list(v, read_banked_reset); };
    ResetDetails out;
    if (tag == 0) {
        ResetDetails::Unavailable u;
        auto r = body("ResetDetails::Unavailable");
        r.required("reason", [&](const json& v) { u.reason = read_unknown_reason(v, true); });
        r.read(value);
        out.state = u;
    } else if (tag == 1) {
        ResetDetails::Known k;
        auto r = body("ResetDetails::Known");
        r.required("resets", [&](const json& v) { k.resets = readResets(v); });
        r.read(value);
        out.state = std::move(k);
    } else {
        ResetDetails::Capped c;
        auto r = body("ResetDetails::Capped");
        r.required("resets", [&](const json& v) { c.resets = readResets(v); });
        r.required("totalCount", [&](const json& v) { c.totalCount = corvane_json::read_integer<std::uint32_t>(v); });
        r.read(value);
        out.state = std::move(c);
    }
    return out;
}

CreditPool read_credit_pool(const json& value) {
    json scratch;
    // expiresAt may be null in the array form but must be there.
    const json& obj = as_object(value, "CreditPoolWire", {"stablePoolId", "origin", "expiresAt", "balance"}, 4, scratch);
    std::string id;
    CreditOrigin origin = CreditOrigin::Unknown;
    std::optional<Instant> expiresAt;
    // The balance is held as an optional until its handler has run. The dereference further down
    // relies on the field being registered as required, so that r.read does not return without it;
    // making it optional would mean testing it first.
    std::optional<MoneyValue> balance;
    RecordReader r("CreditPoolWire");
    r.required("stablePoolId", [&](const json& v) { id = read_text(v); });
    r.required("origin", [&](const json& v) { origin = read_credit_origin(v); });
    r.optional("expiresAt", [&](const json& v) { expiresAt = read_instant(v); });
    r.required("balance", [&](const json& v) { balance = read_money_value(v); });
    r.read(obj);
    return take(CreditPool::from_wire(CreditPoolWire{std::move(id), origin, expiresAt, std::move(*balance)}));
}

// An object may leave out creditPools and then keeps the wire struct's initial list, but the array
// form needs all four positions because refreshedAt comes after it.
QuotaWallet read_quota_wallet(const json& value) {
    json scratch;
    const json& obj = as_object(value, "QuotaWalletWire",
                                {"bankedResetCount", "resetDetails", "creditPools", "refreshedAt"}, 4, scratch);
    QuotaWalletWire wire;
    RecordReader r("QuotaWalletWire");
    r.required("bankedResetCount", [&](const json& v) { wire.bankedResetCount = read_banked_reset_count(v); });
    r.required("resetDetails", [&](const json& v) { wire.resetDetails = read_reset_details(v); });
    r.defaulted("creditPools", [&](const json& v) { wire.creditPools = corvane_json::read_list(v, read_credit_pool); });
    r.required("refreshedAt", [&](const json& v) { wire.refreshedAt = read_instant(v); });
    r.read(obj);
    return take(QuotaWallet::from_wire(std::move(wire)));
}

SpendRecord read_spend_record(const json& value) {
    json scratch;
    const json& obj = as_object(value, "SpendRecordWire", {"stableRecordId", "providerId", "amount", "observedAt"}, 4,
                                scratch);
    std::string id, providerId;
    // As with a pool's balance, the amount is dereferenced without a test after r.read, which
    // holds only while its handler is registered as required.
    std::optional<MoneyValue> amount;
    Instant observedAt{};
    RecordReader r("SpendRecordWire");
    r.required("stableRecordId", [&](const json& v) { id = read_text(v); });
    r.required("providerId", [&](const json& v) { providerId = read_text(v); });
    r.required("amount", [&](const json& v) { amount = read_money_value(v); });
    r.required("observedAt", [&](const json& v) { observedAt = read_instant(v); });
    r.read(obj);
    return take(SpendRecord::from_wire(SpendRecordWire{std::move(id), std::move(providerId), std::move(*amount),
                                                       observedAt}));
}

// Names both the provider and the pool the balance belongs to, so its array form has five
// positions, with the pool identifier between provider and balance. Swapping the two text keys
// would exchange the identifiers without any error of kind.
CreditBalanceRecord read_credit_balance_record(const json& value) {
    json scratch;
    const json& obj = as_object(value, "CreditBalanceRecordWire",
                                {"stableRecordId", "providerId", "stablePoolId", "balance", "observedAt"}, 5, scratch);
    std::string id, providerId, poolId;
    std::optional<MoneyValue> balance;
    Instant observedAt{};
    RecordReader r("CreditBalanceRecordWire");
    r.required("stableRecordId", [&](const json& v) { id = read_text(v); });
    r.required("providerId", [&](const json& v) { providerId = read_text(v); });
    r.required("stablePoolId", [&](const json& v) { poolId = read_text(v); });
    r.required("balance", [&](const json& v) { balance = read_money_value(v); });
    r.required("observedAt", [&](const json& v) { observedAt = read_instant(v); });
    r.read(obj);
    return take(CreditBalanceRecord::from_wire(CreditBalanceRecordWire{
        std::move(id), std::move(providerId), std::move(poolId), std::move(*balance), observedAt}));
}

// Reads the tag and then the body of the chosen state. Even Complete goes through a body reader,
// which has no fields registered, so that its array form is still held to its length.
ProviderTruthStatus read_provider_truth_status(const json& value) {
    require_tagged_kind(value, "ProviderTruthStatus");
    const std::size_t tag = corvane_json::read_tag(value, "ProviderTruthStatus", names(kProviderTruthStatusTags));
    ProviderTruthStatus out;
    if (tag == 0) {
        // Complete carries nothing: every other key is skipped; the array form holds the tag alone.
        body("ProviderTruthStatus::Complete").read(value);
        out.state = ProviderTruthStatus::Complete{};
    } else if (tag == 1) {
        ProviderTruthStatus::Partial p;
        auto r = body("ProviderTruthStatus::Partial");
        r.required("errors", [&](const json& v) {
            // Each class in the list is read as part of a variant body, and an unrecognised one
            // falls to the catch-all entry, so a new class name does not by itself make the
            // provider unreadable.
            p.errors = corvane_json::read_list(v, [](const json& e) { return read_truth_error_class(e, true); });
        });
        r.read(value);
        out.state = std::move(p);
    } else {
        ProviderTruthStatus::Error e;
        auto r = body("ProviderTruthStatus::Error");
        r.required("errorClass", [&](const json& v) { e.errorClass = read_truth_error_class(v, true); });
        r.read(value);
        out.state = e;
    }
    return out;
}

// Only the first two fields are needed, so the array form may stop after any position from the
// second on. A three-element array sets the identifier, read time and status, and leaves windows,
// wallet, spend and balances at the wire struct's initial values.
ProviderTruth read_provider_truth(const json& value) {
    json scratch;
    const json& obj = as_object(value, "ProviderTruthWire",
                                {"stableProviderId", "providerReadAt", "status", "quotaWindows", "wallet",
                                 "spendRecords", "creditBalanceRecords"},
                                2, scratch);
    ProviderTruthWire wire;
    RecordReader r("ProviderTruthWire");
    r.required("stableProviderId", [&](const json& v) { wire.stableProviderId = read_text(v); });
    r.required("providerReadAt", [&](const json& v) { wire.providerReadAt = read_instant(v); });
    r.defaulted("status", [&](const json& v) { wire.status = read_provider_truth_status(v); });
    r.defaulted("quotaWindows",
                [&](const json& v) { wire.quotaWindows = corvane_json::read_list(v, read_quota_window); });
    r.optional("wallet", [&](const json& v) { wire.wallet = read_quota_wallet(v); });
    r.defaulted("spendRecords",
                [&](const json& v) { wire.spendRecords = corvane_json::read_list(v, read_spend_record); });
    r.defaulted("creditBalanceRecords", [&](const json& v) {
        wire.creditBalanceRecords = corvane_json::read_list(v, read_credit_balance_record);
    });
    r.read(obj);
    return take(ProviderTruth::from_wire(std::move(wire)));
}

// Stops at the wire struct, unlike the nested readers. The callers run from_wire themselves, which
// keeps a model error such as a content identifier mismatch separate from a failure to read the
// fields.
SnapshotEnvelopeWire read_snapshot_envelope_wire(const json& value) {
    json scratch;
    const json& obj = as_object(value, "SnapshotEnvelopeWire",
                                {"schemaVersion", "contentID", "snapshotContentAt", "snapshotTransportAt", "providers"},
                                5, scratch);
    SnapshotEnvelopeWire wire;
    RecordReader r("SnapshotEnvelopeWire");
    r.required("schemaVersion",
               [&](const json& v) { wire.schemaVersion = corvane_json::read_integer<std::uint16_t>(v); });
    r.required("contentID", [&](const json& v) { wire.contentID = read_text(v); });
    r.required("snapshotContentAt", [&](const json& v) { wire.snapshotContentAt = read_instant(v); });
    r.required("snapshotTransportAt", [&](const json& v) { wire.snapshotTransportAt = read_instant(v); });
    r.required("providers", [&](const json& v) { wire.providers = corvane_json::read_list(v, read_provider_truth); });
    r.read(obj);
    return wire;
}

// ---------------------------------------------------------------- writers

json to_json(const MoneyValue& v) { return money_json<json>(v); }
json to_json(const UsedPercent& v) { return used_percent_json<json>(v); }
json to_json(const ResetValue& v) { return reset_value_json<json>(v); }
json to_json(const MetricState<UsedPercent>& v) { return metric_state_json<json>(v, used_percent_json<json>); }
json to_json(const MetricState<ResetValue>& v) { return metric_state_json<json>(v, reset_value_json<json>); }
json to_json(const QuotaWindow& v) { return quota_window_json<json>(v); }
json to_json(const BankedReset& v) { return banked_reset_json<json>(v); }
json to_json(const BankedResetCount& v) { return banked_reset_count_json<json>(v); }
json to_json(const ResetDetails& v) { return reset_details_json<json>(v, banked_reset_json<json>); }
json to_json(const CreditPool& v) { return credit_pool_json<json>(v); }
json to_json(const QuotaWallet& v) { return wallet_json<json>(v); }
json to_json(const SpendRecord& v) { return spend_json<json>(v); }
json to_json(const CreditBalanceRecord& v) { return credit_balance_json<json>(v); }
json to_json(const ProviderTruthStatus& v) { return status_json<json>(v); }
json to_json(const ProviderTruth& v) { return provider_json<json>(v); }
json to_json(const SnapshotEnvelope& v) { return envelope_json<json>(v); }

// The ordered type is passed down through the nested templates, so insertion order holds at every
// depth and not just for the top-level keys. The text writers below depend on this for their field
// order.
ordered_json to_ordered_json(const ProviderTruth& v) { return provider_json<ordered_json>(v); }
ordered_json to_ordered_json(const SnapshotEnvelope& v) { return envelope_json<ordered_json>(v); }

std::string write_usage_truth_v2(const SnapshotEnvelope& envelope) {
    return corvane_json::write_compact_json(to_ordered_json(envelope));
}
std::string write_provider_truth(const ProviderTruth& provider) {
    return corvane_json::write_compact_json(to_ordered_json(provider));
}

// ---------------------------------------------------------------- documents

namespace {

// Kept separate from the error types of the two document operations, which each translate these
// results into their own kinds.
enum class Probe { Ok, InvalidContract, UnsupportedSchema };

// Before any record is read: an object whose schemaVersion is the integer 2.
Probe probe_schema(const json& tree) {
    if (!tree.is_object()) return Probe::InvalidContract;
    auto it = tree.find("schemaVersion");
    // A missing or non-numeric version means the document is not of this contract at all, while a
    // number other than the supported one means another schema. So "2" as a string is
    // InvalidContract, and 3, -1 and 2.0 are UnsupportedSchema.
    if (it == tree.end() || !it->is_number()) return Probe::InvalidContract;
    // The unsigned test comes before the conversion, so a negative or fractional number is never
    // converted to an unsigned value and compared.
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() != kSchemaVersion) return Probe::UnsupportedSchema;
    return Probe::Ok;
}

}  // namespace

// Works in stages, each with its own error kind: parsing, the schema probe, reading the fields,
// and the model checks. Parse and read failures carry the JSON error, and a rejection carries the
// model error, so a caller can classify without relying on the text.
Expected<SnapshotEnvelope, TruthDocumentError> read_usage_truth_v2_document(std::string_view text) {
    auto tree = corvane_json::parse_json_tree(text);
    if (!tree) return TruthDocumentError{TruthDocumentErrorKind::MalformedJson, tree.error().message, tree.error(), {}};
    // The probe runs before the full read so that a document with another version is reported as
    // such, and not as a failure in whichever field happens to differ first.
    switch (probe_schema(*tree)) {
        case Probe::InvalidContract:
            return TruthDocumentError{TruthDocumentErrorKind::InvalidContract, "invalid Usage Truth v2 contract", {}, {}};
        case Probe::UnsupportedSchema:
            return TruthDocumentError{TruthDocumentErrorKind::UnsupportedSchema, "unsupported schema", {}, {}};
        case Probe::Ok: break;
    }
    // The readers report trouble by throwing ReadError from deep inside nested records.
    // read_document runs them as a callable and gives back a result to test, so this function can
    // return an ordinary error value.
    auto wire = corvane_json::read_document([&] { return read_snapshot_envelope_wire(*tree); });
    if (!wire) return TruthDocumentError{TruthDocumentErrorKind::ReadFailure, wire.error().message, wire.error(), {}};
    auto envelope = SnapshotEnvelope::from_wire(std::move(wire).value());
    if (!envelope)
        return TruthDocumentError{TruthDocumentErrorKind::Rejected, envelope.error().message(), {}, envelope.error()};
    return std::move(envelope).value();
}

// Gives each error a fixed text without any values from the document. The switch has no default,
// which lets a compiler point out an enumerator without a case; the final return covers a value
// outside the enumeration.
const char* message_of(RawTransportAdvanceError error) {
    switch (error) {
        case RawTransportAdvanceError::MalformedJson: return "malformed JSON";
        case RawTransportAdvanceError::UnsupportedSchema: return "unsupported schema";
        case RawTransportAdvanceError::ContentIdentity: return "content identity mismatch";
        case RawTransportAdvanceError::InvalidContract: return "invalid Usage Truth v2 contract";
        case RawTransportAdvanceError::InvalidClockOrder: return "snapshot transport precedes snapshot content";
        case RawTransportAdvanceError::NonMonotonicTransport: return "snapshot transport did not advance";
        case RawTransportAdvanceError::FutureTransport: return "snapshot transport is in the future";
    }
    return "invalid Usage Truth v2 contract";
}

namespace {

using AdvanceError = RawTransportAdvanceError;

// Runs the same stages as the document reader on an already parsed tree, but reduces every failure
// to an AdvanceError and drops the details. The advance operation uses it both before and after
// its edit, so the two passes apply identical checks.
Expected<SnapshotEnvelope, AdvanceError> trusted_read(const json& tree) {
    switch (probe_schema(tree)) {
        case Probe::InvalidContract: return AdvanceError::InvalidContract;
        case Probe::UnsupportedSchema: return AdvanceError::UnsupportedSchema;
        case Probe::Ok: break;
    }
    auto wire = corvane_json::read_document([&] { return read_snapshot_envelope_wire(tree); });
    if (!wire) return AdvanceError::InvalidContract;
    auto envelope = SnapshotEnvelope::from_wire(std::move(wire).value());
    if (!envelope) {
        // Only two model errors keep a meaning of their own here. All others, such as a duplicate
        // identifier or a count mismatch, become InvalidContract.
        switch (envelope.error().kind) {
            case TruthModelErrorKind::UnsupportedSchema: return AdvanceError::UnsupportedSchema;
            case TruthModelErrorKind::ContentIdMismatch: return AdvanceError::ContentIdentity;
            default: return AdvanceError::InvalidContract;
        }
    }
    return std::move(envelope).value();
}

}  // namespace

// Changes one field in the parsed tree instead of writing the envelope anew, so everything else
// goes out as it was parsed, including keys the variant readers skip. No output is produced unless
// both reads and the comparison between them succeed.
Expected<RawTransportAdvance, RawTransportAdvanceError> advance_usage_truth_v2_raw_transport(
    std::string_view rawJson, Instant requested, Instant now) {
    auto tree = corvane_json::parse_json_tree(rawJson);
    if (!tree) return AdvanceError::MalformedJson;

    auto first = trusted_read(*tree);
    if (!first) return first.error();
    // The first envelope is the baseline for the comparison after the edit, so first must stay
    // alive and unmoved until then.
    const SnapshotEnvelope& e = *first;

    // The order of these tests decides which error is reported. A requested time before the
    // content time is also not later than a valid stored transport time, yet it is reported as
    // InvalidClockOrder because that test comes first.
    if (e.snapshotTransportAt() < e.snapshotContentAt()) return AdvanceError::InvalidClockOrder;
    if (requested < e.snapshotContentAt()) return AdvanceError::InvalidClockOrder;
    // Guards the addition on the next line: near the largest Instant, now plus the tolerance would
    // overflow. Subtracting the tolerance from the maximum makes the same comparison without
    // leaving the range.
    if (now > Instant::max() - kTransportClockTolerance) return AdvanceError::FutureTransport;
    const Instant limit = now + kTransportClockTolerance;
    // The stored transport time is held to the limit as well as the requested one, so a document
    // already ahead of the clock is reported as FutureTransport and not as a failure to advance. A
    // time exactly on the limit passes.
    if (e.snapshotTransportAt() > limit) return AdvanceError::FutureTransport;
    if (requested > limit) return AdvanceError::FutureTransport;
    // The advance must be strict. With content at 10:00 and stored transport at 10:05, a request
    // for 10:05 is refused, while 10:06 passes if the clock reads 10:06.
    if (requested <= e.snapshotTransportAt()) return AdvanceError::NonMonotonicTransport;

    (*tree)["snapshotTransportAt"] = corvane_json::format_rfc3339(requested);

    // Reads the edited tree from the start, so the newly formatted time has to parse and the whole
    // envelope has to pass the model checks again before it is returned.
    auto second = trusted_read(*tree);
    if (!second) return second.error();
    const SnapshotEnvelope& e2 = *second;
    // Compares everything in the envelope that the edit must leave alone. The transport time is
    // left out because it is the one value meant to differ.
    if (e2.contentID() != e.contentID() || e2.snapshotContentAt() != e.snapshotContentAt() ||
        e2.providers() != e.providers())
        return AdvanceError::ContentIdentity;

    RawTransportAdvance out;
    out.rawJson = corvane_json::write_json_tree(*tree);
    out.contentId = e2.contentID();
    // Taken from the second read and not from requested, so the reported time is the one the
    // returned text holds, even if formatting were to shorten it.
    out.snapshotTransportAt = e2.snapshotTransportAt();
    return out;
}

}  // namespace corvane_models::truth_v2
