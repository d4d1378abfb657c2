#pragma once
// JSON form of Usage Truth v2: readers from a parsed value tree, writers, and
// the document entry points (whole-text read, raw transport re-stamp).
//
// Readers (read_*) take one value of a tree from corvane_json::parse_json_tree
// and throw corvane_json::ReadError on the first fault; wrap them in
// corvane_json::read_document for a Result. Every record skips keys it does not
// declare, accepts the positional array form, and converts each checked record
// as soon as it is read (a conversion failure is a ConversionFailure whose
// message is the TruthModelError text, unchanged).
//
// Writers: to_json gives a value tree (keys sorted by bytes), to_ordered_json the
// declaration order; write_usage_truth_v2 is the plain compact writer.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/models/json/json_error.h"
#include "core/models/truth/truth_records.h"

namespace corvane_models::truth_v2 {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// ---- readers (throw corvane_json::ReadError) ----

TruthSource read_truth_source(const json& value, bool inVariantBody = false);
TruthConfidence read_truth_confidence(const json& value, bool inVariantBody = false);
UnknownReason read_unknown_reason(const json& value, bool inVariantBody = false);
TruthErrorClass read_truth_error_class(const json& value, bool inVariantBody = false);
CreditOrigin read_credit_origin(const json& value);
MoneyPeriod read_money_period(const json& value);
MoneySemantic read_money_semantic(const json& value);
QuotaPeriod read_quota_period(const json& value);

MoneyValue read_money_value(const json& value);
UsedPercent read_used_percent(const json& value);
ResetValue read_reset_value(const json& value);
MetricObservation<UsedPercent> read_used_percent_observation(const json& value);
MetricObservation<ResetValue> read_reset_observation(const json& value);
MetricState<UsedPercent> read_used_percent_state(const json& value);
MetricState<ResetValue> read_reset_state(const json& value);
QuotaWindow read_quota_window(const json& value);
BankedReset read_banked_reset(const json& value);
BankedResetCount read_banked_reset_count(const json& value);
ResetDetails read_reset_details(const json& value);
CreditPool read_credit_pool(const json& value);
QuotaWallet read_quota_wallet(const json& value);
SpendRecord read_spend_record(const json& value);
CreditBalanceRecord read_credit_balance_record(const json& value);
ProviderTruthStatus read_provider_truth_status(const json& value);
ProviderTruth read_provider_truth(const json& value);
// The document record; not converted (SnapshotEnvelope::from_wire does that).
SnapshotEnvelopeWire read_snapshot_envelope_wire(const json& value);

// ---- writers ----

json to_json(const MoneyValue& v);
json to_json(const UsedPercent& v);
json to_json(const ResetValue& v);
json to_json(const MetricState<UsedPercent>& v);
json to_json(const MetricState<ResetValue>& v);
json to_json(const QuotaWindow& v);
json to_json(const BankedReset& v);
json to_json(const BankedResetCount& v);
json to_json(const ResetDetails& v);
json to_json(const CreditPool& v);
json to_json(const QuotaWallet& v);
json to_json(const SpendRecord& v);
json to_json(const CreditBalanceRecord& v);
json to_json(const ProviderTruthStatus& v);
json to_json(const ProviderTruth& v);
json to_json(const SnapshotEnvelope& v);

ordered_json to_ordered_json(const ProviderTruth& v);
ordered_json to_ordered_json(const SnapshotEnvelope& v);

// Compact text, keys in table order ("state" first), lists as held.
std::string write_usage_truth_v2(const SnapshotEnvelope& envelope);
std::string write_provider_truth(const ProviderTruth& provider);

// ---- documents ----

enum class TruthDocumentErrorKind {
    MalformedJson,      // the text does not parse
    InvalidContract,    // top level not an object, schemaVersion absent or not a number
    UnsupportedSchema,  // schemaVersion a number other than the integer 2
    ReadFailure,        // a reading or record conversion failure (json carries it)
    Rejected,           // the envelope conversion refused it (model carries it)
};

struct TruthDocumentError {
    TruthDocumentErrorKind kind = TruthDocumentErrorKind::MalformedJson;
    std::string message;
    std::optional<corvane_json::JsonError> json;
    std::optional<TruthModelError> model;
};

// Parse, probe schemaVersion, read every record, accept the envelope.
Expected<SnapshotEnvelope, TruthDocumentError> read_usage_truth_v2_document(std::string_view text);

enum class RawTransportAdvanceError {
    MalformedJson,
    UnsupportedSchema,
    ContentIdentity,
    InvalidContract,
    InvalidClockOrder,
    NonMonotonicTransport,
    FutureTransport,
};
const char* message_of(RawTransportAdvanceError error);

struct RawTransportAdvance {
    std::string rawJson;
    std::string contentId;
    Instant snapshotTransportAt{};
    std::string into_raw_json() && { return std::move(rawJson); }
};

inline constexpr std::chrono::seconds kTransportClockTolerance{300};

// Re-stamps snapshotTransportAt in raw JSON, keeping every other member (known or
// not); the output is the compact, key-sorted form of the parsed value.
Expected<RawTransportAdvance, RawTransportAdvanceError> advance_usage_truth_v2_raw_transport(
    std::string_view rawJson, Instant snapshotTransportAt, Instant now);

}  // namespace corvane_models::truth_v2
