/*
 * Derives the content ID of a snapshot and builds envelopes around it. Creating, reading,
 * re-stamping and comparing for a heartbeat all go through content_id, which validates the
 * contract, sorts a copy of the providers, writes canonical JSON and hashes it. The transport time
 * stays out of the hash, so the same content sent later keeps its ID. Sorting affects the hashed
 * bytes only: an envelope stores its providers in the order it was given.
 */
#include <algorithm>
#include <cstring>

#include "core/models/json/canonical_json.h"
#include "core/models/json/json_dates.h"
#include "core/models/truth/truth_json.h"
#include "core/models/truth/truth_ordering.h"
#include "core/models/truth/truth_records.h"

namespace corvane_models::truth_v2 {

// Orders by raw bytes, which for valid UTF-8 is also code point order and does not depend on
// locale. If one text is a prefix of the other, the shorter comes first: "ab" before "abc".
// Changing this order would change the content IDs of multi-item snapshots.
bool utf8_less(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    // An empty view may hold a null pointer, which memcmp must not be given even for zero bytes.
    if (n > 0) {
        const int c = std::memcmp(a.data(), b.data(), n);  // memcmp compares as unsigned char
        if (c != 0) return c < 0;
    }
    return a.size() < b.size();
}

namespace {

// The sort is stable, so items with equal keys keep their input order and the result is
// repeatable.
template <class T, class Key>
void sort_by(std::vector<T>& items, Key key) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return utf8_less(key(a), key(b)); });
}

// The state holds one alternative at a time, so at most one of these branches sorts; other states
// carry no list to order.
void sort_resets(ResetDetails& details) {
    auto byId = [](const BankedReset& r) -> std::string_view { return r.stableResetId; };
    if (auto* known = std::get_if<ResetDetails::Known>(&details.state)) sort_by(known->resets, byId);
    if (auto* capped = std::get_if<ResetDetails::Capped>(&details.state)) sort_by(capped->resets, byId);
}

}  // namespace

// Sorts the provider list and then the lists nested in each provider, since a different order at
// any of these levels would give different bytes and so a different ID. A new list whose order
// carries no meaning needs sorting here too.
std::vector<ProviderTruth> CanonicalOrder::canonicalize_providers(const std::vector<ProviderTruth>& providers) {
    std::vector<ProviderTruth> copy = providers;
    sort_by(copy, [](const ProviderTruth& p) -> std::string_view { return p.stableProviderId(); });
    for (auto& provider : copy) {
        auto& w = provider.wire_;
        sort_by(w.quotaWindows, [](const QuotaWindow& q) -> std::string_view { return q.stableWindowID; });
        sort_by(w.spendRecords, [](const SpendRecord& s) -> std::string_view { return s.stableRecordId(); });
        sort_by(w.creditBalanceRecords,
                [](const CreditBalanceRecord& c) -> std::string_view { return c.stableRecordId(); });
        if (auto* partial = std::get_if<ProviderTruthStatus::Partial>(&w.status.state))
            std::stable_sort(partial->errors.begin(), partial->errors.end());
        if (w.wallet) {
            auto& wallet = w.wallet->wire_;
            sort_by(wallet.creditPools, [](const CreditPool& p) -> std::string_view { return p.stablePoolId(); });
            sort_resets(wallet.resetDetails);
        }
    }
    return copy;
}

// ---- envelope ----

Check SnapshotEnvelope::validate_contract() const {
    // The namespace is spelled out because the plain name would find this member function, which
    // takes no arguments.
    return truth_v2::validate_contract(wire_.schemaVersion, wire_.providers);
}

namespace {

Expected<std::string> content_bytes(std::uint16_t schemaVersion, Instant contentAt,
                                    const std::vector<ProviderTruth>& providers) {
    // Validation comes first, so a broken contract is reported as its own error and no ID is ever
    // made for it.
    if (auto c = validate_contract(schemaVersion, providers); !c) return c.error();
    json view = json::object();
    // Just these three members are hashed. contentID cannot be part of its own input, and adding a
    // member here would change the ID of existing snapshots.
    view["schemaVersion"] = schemaVersion;
    view["snapshotContentAt"] = corvane_json::format_rfc3339(contentAt);
    json list = json::array();
    for (const auto& p : canonicalize_providers(providers)) list.push_back(to_json(p));
    view["providers"] = std::move(list);
    auto bytes = corvane_json::canonical_json_bytes(view);
    // Keeps the JSON writer's message but wraps it, so callers deal with one error type.
    if (!bytes) return TruthModelError::canonicalization(bytes.error().message);
    return std::move(bytes).value();
}

Expected<std::string> content_id(std::uint16_t schemaVersion, Instant contentAt,
                                 const std::vector<ProviderTruth>& providers) {
    auto bytes = content_bytes(schemaVersion, contentAt, providers);
    if (!bytes) return bytes.error();
    return corvane_json::sha256_hex(*bytes);
}

}  // namespace

Expected<std::string> SnapshotEnvelope::canonical_json_bytes() const {
    return content_bytes(wire_.schemaVersion, wire_.snapshotContentAt, wire_.providers);
}

Expected<std::string> SnapshotEnvelope::recomputed_content_id() const {
    return content_id(wire_.schemaVersion, wire_.snapshotContentAt, wire_.providers);
}

// Both times are stored as given, without comparing them; keeping transport at or after content is
// up to the caller.
Expected<SnapshotEnvelope> SnapshotEnvelope::create(Instant snapshotContentAt, Instant snapshotTransportAt,
                                                    std::vector<ProviderTruth> providers) {
    SnapshotEnvelopeWire wire;
    wire.schemaVersion = kSchemaVersion;
    wire.snapshotContentAt = snapshotContentAt;
    wire.snapshotTransportAt = snapshotTransportAt;
    wire.providers = std::move(providers);
    auto id = content_id(wire.schemaVersion, wire.snapshotContentAt, wire.providers);
    if (!id) return id.error();
    wire.contentID = std::move(id).value();
    return SnapshotEnvelope(std::move(wire));
}

Expected<SnapshotEnvelope> SnapshotEnvelope::from_wire(SnapshotEnvelopeWire wire) {
    // Checked before hashing, so another version is reported as unsupported and not as an ID
    // mismatch.
    if (wire.schemaVersion != kSchemaVersion) return TruthModelError::unsupported_schema(wire.schemaVersion);
    auto id = content_id(wire.schemaVersion, wire.snapshotContentAt, wire.providers);
    if (!id) return id.error();
    // The declared ID must match exactly. A document listing providers "b", "a" passes with the ID
    // made for "a", "b", because hashing sorts them first.
    if (*id != wire.contentID) return TruthModelError::content_id_mismatch(std::move(id).value(), wire.contentID);
    return SnapshotEnvelope(std::move(wire));
}

// Does not require the new time to be later than the old one. The ID is worked out again from the
// content and not copied.
Expected<SnapshotEnvelope> SnapshotEnvelope::transported_at(Instant snapshotTransportAt) const {
    SnapshotEnvelopeWire copy = wire_;
    copy.snapshotTransportAt = snapshotTransportAt;
    auto id = content_id(copy.schemaVersion, copy.snapshotContentAt, copy.providers);
    if (!id) return id.error();
    copy.contentID = std::move(id).value();
    return SnapshotEnvelope(std::move(copy));
}

// True when both stored IDs match their content, the contents are the same and this transport is
// strictly later. With equal content, 10:00:05 followed by 10:00:06 is a heartbeat, while 10:00:05
// twice is not. If either ID cannot be computed the result is an error, not false.
Expected<bool> SnapshotEnvelope::is_transport_heartbeat_from(const SnapshotEnvelope& previous) const {
    auto mine = recomputed_content_id();
    if (!mine) return mine.error();
    auto theirs = previous.recomputed_content_id();
    if (!theirs) return theirs.error();
    return wire_.contentID == *mine && previous.wire_.contentID == *theirs && *mine == *theirs &&
           wire_.snapshotTransportAt > previous.wire_.snapshotTransportAt;
}

// Stricter than comparing IDs: transport time and provider order count as well, so a heartbeat is
// not equal to the envelope before it.
bool operator==(const SnapshotEnvelope& a, const SnapshotEnvelope& b) {
    return a.wire_.schemaVersion == b.wire_.schemaVersion && a.wire_.contentID == b.wire_.contentID &&
           a.wire_.snapshotContentAt == b.wire_.snapshotContentAt &&
           a.wire_.snapshotTransportAt == b.wire_.snapshotTransportAt && a.wire_.providers == b.wire_.providers;
}

}  // namespace corvane_models::truth_v2
