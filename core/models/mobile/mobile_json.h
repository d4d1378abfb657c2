#pragma once
// JSON form of the mobile snapshot v3 and its change ledger.
//
// Readers (read_*) take one value of a tree from corvane_json::parse_json_tree
// and throw corvane_json::ReadError on the first fault; wrap them in
// corvane_json::read_document for a Result. The mobile records are closed (an
// undeclared key fails with "unknown field `k`, expected one of ..."); the
// bodies of tagged variants and the shared usage-truth shapes (money, used
// percent, banked-reset count) skip keys they do not know. Catalogue keys are
// read with the strict conversion. A record may also be given positionally, as
// an array of exactly its values in declaration order (nothing writes that form).
// Messages: see mobile_read.h.
//
// Writers follow one form everywhere: optional members omitted, except
// resetsAt and expiresAt, which are written as null when absent.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/models/json/json_error.h"
#include "core/models/mobile/mobile_snapshot.h"

namespace corvane_models::mobile_snapshot_v3 {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

inline constexpr std::array<std::string_view, 5> kAvailabilityTexts = {"active", "neverFetched", "stale",
                                                                       "needsReauth", "temporarilyUnavailable"};
inline constexpr std::array<std::string_view, 2> kEventKindTexts = {"usageChanged", "reset"};

inline std::string_view text_of(MobileProviderAvailabilityV3 v) { return kAvailabilityTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(ChangeLedgerEventKindV1 v) { return kEventKindTexts[static_cast<std::size_t>(v)]; }

// ---- readers (throw corvane_json::ReadError) ----

MobileProviderAvailabilityV3 read_availability(const json& value);
ChangeLedgerEventKindV1 read_event_kind(const json& value);
MobileMetricStateV3<UsedPercent> read_mobile_used_percent_state(const json& value);
MobileMetricStateV3<MobileResetValueV3> read_mobile_reset_state(const json& value);
MobileQuotaWindowV3 read_mobile_quota_window(const json& value);
MobileResetDetailsV3 read_mobile_reset_details(const json& value);
MobileCreditPoolV3 read_mobile_credit_pool(const json& value);
MobileWalletV3 read_mobile_wallet(const json& value);
MobileCostsV3 read_mobile_costs(const json& value);
MobileProviderV3 read_mobile_provider(const json& value);
ChangeLedgerEntryV1 read_change_ledger_entry(const json& value);
ChangeLedgerV1 read_change_ledger(const json& value);
// The document record; not checked (MobileSnapshotV3::try_from does that).
MobileSnapshotV3Wire read_mobile_snapshot_v3_wire(const json& value);

// ---- writers ----

// Value trees (keys in ascending byte order): the carrier member and the
// canonical views are built from these.
json to_json(const MobileQuotaWindowV3& v);
json to_json(const MobileWalletV3& v);
json to_json(const MobileCostsV3& v);
json to_json(const MobileProviderV3& v);
json to_json(const ChangeLedgerEntryV1& v);
json to_json(const ChangeLedgerV1& v);
json to_json(const MobileSnapshotV3& v);  // the seven members

ordered_json to_ordered_json(const MobileSnapshotV3& v);
// Compact text in declaration order ("state" first in tagged objects).
std::string write_mobile_snapshot_v3(const MobileSnapshotV3& snapshot);

// The views that are hashed: the snapshot's content view (budget null when
// absent) and the ledger view {"usageTruthContentId", "entries"}.
json content_view(const MobileSnapshotV3Wire& snapshot);
json ledger_view(const ChangeLedgerV1& ledger);

// ---- documents ----

enum class MobileDocumentErrorKind {
    MalformedJson,      // the text does not parse
    UnsupportedSchema,  // not an object, or schemaVersion absent or not the integer 3
    ReadFailure,        // a reading or record conversion failure (json carries it)
    Rejected,           // the snapshot check refused it (model carries it)
};

struct MobileDocumentError {
    MobileDocumentErrorKind kind = MobileDocumentErrorKind::MalformedJson;
    std::string message;
    std::optional<corvane_json::JsonError> json;
    std::optional<TruthModelError> model;
};

// Parse, probe schemaVersion, read every record, check the snapshot.
Expected<MobileSnapshotV3, MobileDocumentError> read_mobile_snapshot_v3_document(std::string_view text);

}  // namespace corvane_models::mobile_snapshot_v3
