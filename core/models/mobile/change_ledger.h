#pragma once
// Change ledger v1: the short list of recent window events (usage changed,
// reset) that rides inside every mobile snapshot v3, bound to the usage-truth
// envelope it was computed against by that envelope's contentID.
//
// Build one with ChangeLedgerV1::from_entries (sorts, checks, stamps the
// ledger's own identifier). A ledger read from a document is checked again by
// the snapshot contract check, which never re-sorts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/json/json_dates.h"
#include "core/models/mobile/mobile_keys.h"

namespace corvane_models::mobile_snapshot_v3 {

using Instant = corvane_json::Instant;

inline constexpr std::size_t kMaxLedgerEntries = 128;

enum class ChangeLedgerEventKindV1 : std::uint8_t { UsageChanged, Reset };

struct ChangeLedgerEntryV1 {
    MobileProviderKey providerKey;
    std::string stableWindowID;  // "<providerKey>:<windowKey>:<seconds|unspecified>"
    ChangeLedgerEventKindV1 eventKind = ChangeLedgerEventKindV1::UsageChanged;
    std::optional<std::uint16_t> previousBasisPoints;
    std::optional<std::uint16_t> currentBasisPoints;
    Instant observedAt{};
    std::optional<Instant> resetAt;
    friend bool operator==(const ChangeLedgerEntryV1&, const ChangeLedgerEntryV1&) = default;
};

// Canonical order: providerKey, stableWindowID (bytes), observedAt, eventKind
// (usageChanged first). previous/currentBasisPoints and resetAt take no part.
bool ledger_entry_less(const ChangeLedgerEntryV1& a, const ChangeLedgerEntryV1& b);

// Stable sort into canonical order, in place. Never fails.
void canonicalize_ledger_entries(std::vector<ChangeLedgerEntryV1>& entries);

// Identifier form, basis points, no repeated (provider, window, kind, instant),
// strictly ascending. UnsupportedMobileCatalogKey when the window part of an
// identifier is not a catalogue key, InvalidMobileContract otherwise.
Check validate_ledger_entries(const std::vector<ChangeLedgerEntryV1>& entries);

// 64 characters of 0-9 / a-f.
bool is_sha256_hex(std::string_view text);

struct ChangeLedgerV1 {
    std::string usageTruthContentID;
    std::string ledgerContentID;
    std::vector<ChangeLedgerEntryV1> entries;

    // usageTruthContentID must be lower-case SHA-256 hex and at most 128 entries
    // are taken; the entries are sorted, checked and identified.
    static Expected<ChangeLedgerV1> from_entries(std::string usageTruthContentID,
                                                 std::vector<ChangeLedgerEntryV1> entries);

    // SHA-256 hex of the canonical JSON of {"usageTruthContentId", "entries"}
    // over the entries as they stand (ledgerContentID is not part of it).
    Expected<std::string> recomputed_content_id() const;

    friend bool operator==(const ChangeLedgerV1&, const ChangeLedgerV1&) = default;
};

}  // namespace corvane_models::mobile_snapshot_v3
