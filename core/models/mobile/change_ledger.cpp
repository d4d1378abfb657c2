/*
 * Orders, checks and identifies the entries of a change ledger. Building a ledger runs in a fixed
 * sequence: limits, sort, validation, then the digest over the sorted entries. Validation itself
 * does not sort, so it can also judge a list exactly as it was received. The same four-part
 * comparison drives both the sort and the order check, which keeps the two in agreement.
 */
#include "core/models/mobile/change_ledger.h"

#include <algorithm>
#include <unordered_set>

#include "core/models/json/canonical_json.h"
#include "core/models/mobile/mobile_json.h"
#include "core/models/truth/truth_ordering.h"

namespace corvane_models::mobile_snapshot_v3 {

namespace {

// The four-part sort key, compared in order.
int compare_entries(const ChangeLedgerEntryV1& a, const ChangeLedgerEntryV1& b) {
    if (a.providerKey.text() != b.providerKey.text())
        return truth_v2::utf8_less(a.providerKey.text(), b.providerKey.text()) ? -1 : 1;
    if (a.stableWindowID != b.stableWindowID)
        return truth_v2::utf8_less(a.stableWindowID, b.stableWindowID) ? -1 : 1;
    if (a.observedAt != b.observedAt) return a.observedAt < b.observedAt ? -1 : 1;
    // Kinds compare by enumerator value, so UsageChanged comes before Reset at the same instant.
    // Reordering the enum would change the canonical order and with it the ledger identifiers.
    if (a.eventKind != b.eventKind) return a.eventKind < b.eventKind ? -1 : 1;
    return 0;
}

// "unspecified", or 1..2^64-1 in plain decimal (no sign, no leading zero).
bool is_duration_part(std::string_view text) {
    if (text == "unspecified") return true;
    // Refusing a leading zero rules out 0 itself and gives each duration one spelling. It also
    // lets the last line compare 20-digit texts as strings, since equal-length digit runs sort
    // like their numbers: 18446744073709551616 is refused.
    if (text.empty() || text.size() > 20 || text.front() == '0') return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    // 20 digits only up to 18446744073709551615.
    return text.size() < 20 || text <= std::string_view("18446744073709551615");
}

Check check_window_id(const ChangeLedgerEntryV1& entry) {
    const std::string& prefix = entry.providerKey.text();
    const std::string_view id = entry.stableWindowID;
    // The length test comes first so that the character after the prefix exists when it is
    // indexed. Requiring a colon there stops provider ab from matching an identifier that begins
    // with abc.
    if (id.size() <= prefix.size() || !id.starts_with(prefix) || id[prefix.size()] != ':')
        return TruthModelError::invalid_mobile_contract();
    const std::string_view rest = id.substr(prefix.size() + 1);
    // For provider p and identifier p:w:3600, rest is w:3600 and splits into w and 3600. With a
    // further colon, as in w:3600:1, the duration part would be 3600:1 and fail the digit check.
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return TruthModelError::invalid_mobile_contract();
    if (!is_mobile_window_key(rest.substr(0, colon))) return TruthModelError::unsupported_mobile_catalog_key();
    if (!is_duration_part(rest.substr(colon + 1))) return TruthModelError::invalid_mobile_contract();
    return truth_v2::Ok{};
}

// Joins the four identifying fields into one string for the set. The NULs keep neighbouring texts
// apart, and the kind takes exactly one character, so the instant's digits after it need no
// separator.
std::string repeat_key(const ChangeLedgerEntryV1& e) {
    std::string key = e.providerKey.text();
    key.push_back('\0');
    key += e.stableWindowID;  // already checked: no NUL inside
    key.push_back('\0');
    key.push_back(static_cast<char>('0' + static_cast<int>(e.eventKind)));
    key += std::to_string(e.observedAt.time_since_epoch().count());
    return key;
}

}  // namespace

bool ledger_entry_less(const ChangeLedgerEntryV1& a, const ChangeLedgerEntryV1& b) {
    return compare_entries(a, b) < 0;
}

void canonicalize_ledger_entries(std::vector<ChangeLedgerEntryV1>& entries) {
    std::stable_sort(entries.begin(), entries.end(), ledger_entry_less);
}

bool is_sha256_hex(std::string_view text) { return corvane_json::is_content_identifier(text); }

Check validate_ledger_entries(const std::vector<ChangeLedgerEntryV1>& entries) {
    std::unordered_set<std::string> seen;
    seen.reserve(entries.size());
    for (const auto& entry : entries) {
        if (auto ok = check_window_id(entry); !ok) return ok;
        if ((entry.previousBasisPoints && *entry.previousBasisPoints > truth_v2::kMaxBasisPoints) ||
            (entry.currentBasisPoints && *entry.currentBasisPoints > truth_v2::kMaxBasisPoints))
            return TruthModelError::invalid_mobile_contract();
        // insert reports false when the key is already there. Two entries that differ in basis
        // points or resetAt alone still count as a repeat.
        if (!seen.insert(repeat_key(entry)).second) return TruthModelError::invalid_mobile_contract();
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // Equal neighbours are refused as well as descending ones.
        if (compare_entries(entries[i - 1], entries[i]) >= 0) return TruthModelError::invalid_mobile_contract();
    }
    return truth_v2::Ok{};
}

Expected<std::string> ChangeLedgerV1::recomputed_content_id() const {
    auto digest = corvane_json::canonical_digest(ledger_view(*this));
    if (!digest) return TruthModelError::invalid_mobile_contract();
    return std::move(digest).value();
}

Expected<ChangeLedgerV1> ChangeLedgerV1::from_entries(std::string usageTruthContentID,
                                                      std::vector<ChangeLedgerEntryV1> entries) {
    if (!is_sha256_hex(usageTruthContentID) || entries.size() > kMaxLedgerEntries)
        return TruthModelError::invalid_mobile_contract();
    // Sorting must come before validation, which refuses unsorted input, and before the digest,
    // which depends on entry order.
    canonicalize_ledger_entries(entries);
    if (auto ok = validate_ledger_entries(entries); !ok) return ok.error();
    // The identifier can stay blank while the digest is computed, because ledger_view leaves that
    // field out.
    ChangeLedgerV1 ledger{std::move(usageTruthContentID), std::string(), std::move(entries)};
    auto id = ledger.recomputed_content_id();
    if (!id) return id.error();
    ledger.ledgerContentID = std::move(id).value();
    return ledger;
}

}  // namespace corvane_models::mobile_snapshot_v3
