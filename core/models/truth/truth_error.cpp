/*
 * Builds the typed errors of the usage-truth model and turns them into text. Each factory picks a
 * kind through make() and puts its details into general slots such as first or countA, whose
 * meaning depends on the kind. message() switches on the kind and reads the same slots back, so a
 * factory and its case must be changed together. The factories check nothing themselves: the
 * caller has already decided that the rule is broken.
 */
#include "core/models/truth/truth_error.h"

namespace corvane_models::truth_v2 {

namespace {
// Slots that a factory does not fill keep their defaults; message() reads only those its kind has
// set.
TruthModelError make(TruthModelErrorKind kind) {
    TruthModelError e;
    e.kind = kind;
    return e;
}
}  // namespace

// Without a default label, compilers can warn when a new semantic has no case. The return after
// the switch covers values outside the enumerators.
const char* semantic_display_name(MoneySemantic semantic) {
    switch (semantic) {
        case MoneySemantic::Spend: return "Spend";
        case MoneySemantic::Budget: return "Budget";
        case MoneySemantic::Balance: return "Balance";
        case MoneySemantic::Price: return "Price";
    }
    return "Spend";
}

TruthModelError TruthModelError::empty_field(std::string member) {
    auto e = make(TruthModelErrorKind::EmptyField);
    e.first = std::move(member);
    return e;
}
TruthModelError TruthModelError::empty_currency() { return make(TruthModelErrorKind::EmptyCurrency); }
// Uses the signed amount slot, as the value may be negative. The I-JSON safe range ends at
// 9007199254740991 (2^53 - 1) on either side of zero, so 9007199254740992 is the first positive
// amount outside it.
TruthModelError TruthModelError::unsafe_amount_minor(std::int64_t amount) {
    auto e = make(TruthModelErrorKind::UnsafeAmountMinor);
    e.amount = amount;
    return e;
}
// 10000 basis points are 100 percent, so 10001 is the first value out of range. The 16-bit type
// reaches 65535 and cannot rule such values out by itself.
TruthModelError TruthModelError::used_percent_out_of_range(std::uint16_t basisPoints) {
    auto e = make(TruthModelErrorKind::UsedPercentOutOfRange);
    e.countA = basisPoints;
    return e;
}
// Both arguments have the same type, so swapping them would compile and only turn the message
// round.
TruthModelError TruthModelError::money_semantic_mismatch(MoneySemantic expected, MoneySemantic actual) {
    auto e = make(TruthModelErrorKind::MoneySemanticMismatch);
    e.expected = expected;
    e.actual = actual;
    return e;
}
// The set name goes first: ("windows", "w1") reads "duplicate windows: w1".
TruthModelError TruthModelError::duplicate_identifier(std::string setName, std::string identifier) {
    auto e = make(TruthModelErrorKind::DuplicateIdentifier);
    e.first = std::move(setName);
    e.second = std::move(identifier);
    return e;
}
TruthModelError TruthModelError::unsupported_schema(std::uint16_t version) {
    auto e = make(TruthModelErrorKind::UnsupportedSchema);
    e.countA = version;
    return e;
}
// The recomputed ID is printed as "expected" and the declared one as "got", so the order of
// arguments matters.
TruthModelError TruthModelError::content_id_mismatch(std::string recomputed, std::string declared) {
    auto e = make(TruthModelErrorKind::ContentIdMismatch);
    e.first = std::move(recomputed);
    e.second = std::move(declared);
    return e;
}
// With 3 observed and 2 listed, the text is "observed reset count 3 disagrees with 2 reset
// details".
TruthModelError TruthModelError::reset_count_mismatch(std::uint32_t observed, std::uint32_t details) {
    auto e = make(TruthModelErrorKind::ResetCountMismatch);
    e.countA = observed;
    e.countB = details;
    return e;
}
TruthModelError TruthModelError::reset_count_required() { return make(TruthModelErrorKind::ResetCountRequired); }
// Describes a total smaller than the list it should cover, such as a total of 2 with 3 resets
// listed.
TruthModelError TruthModelError::capped_total_below_details(std::uint32_t total, std::uint32_t resets) {
    auto e = make(TruthModelErrorKind::CappedTotalBelowDetails);
    e.countA = total;
    e.countB = resets;
    return e;
}
// Takes 64 bits because the count reported is one that does not fit in 32, from 4294967296 up; a
// narrower parameter would cut it down and print a wrong number.
TruthModelError TruthModelError::reset_detail_count_overflow(std::uint64_t resets) {
    auto e = make(TruthModelErrorKind::ResetDetailCountOverflow);
    e.countA = resets;
    return e;
}
// The one kind that needs three texts: what sort of record it is, the ID it carries and the ID of
// the provider it was found under.
TruthModelError TruthModelError::provider_id_mismatch(std::string recordKind, std::string recordProviderId,
                                                      std::string stableProviderId) {
    auto e = make(TruthModelErrorKind::ProviderIdMismatch);
    e.first = std::move(recordKind);
    e.second = std::move(recordProviderId);
    e.third = std::move(stableProviderId);
    return e;
}
// Carries the JSON writer's own message, which content_bytes passes on; message() puts a fixed
// prefix before it.
TruthModelError TruthModelError::canonicalization(std::string writerMessage) {
    auto e = make(TruthModelErrorKind::Canonicalization);
    e.first = std::move(writerMessage);
    return e;
}
TruthModelError TruthModelError::invalid_mobile_contract() { return make(TruthModelErrorKind::InvalidMobileContract); }
TruthModelError TruthModelError::unsupported_mobile_catalog_key() {
    return make(TruthModelErrorKind::UnsupportedMobileCatalogKey);
}

// Each case returns by itself, so none falls through to the next. A new kind needs a case here, or
// its text comes out empty.
std::string TruthModelError::message() const {
    using K = TruthModelErrorKind;
    std::string out;
    switch (kind) {
        case K::EmptyField:
            out = first;
            out += " must not be empty";
            return out;
        case K::EmptyCurrency: return "currency must not be empty";
        case K::UnsafeAmountMinor:
            out = "amountMinor must be within the I-JSON safe integer range, got ";
            out += std::to_string(amount);
            return out;
        case K::UsedPercentOutOfRange:
            out = "used percent basis points must be between 0 and 10000, got ";
            out += std::to_string(countA);
            return out;
        case K::MoneySemanticMismatch:
            out = "invalid money semantic: expected ";
            // Semantics are printed by display name, giving for example "expected Budget, got
            // Spend".
            out += semantic_display_name(expected);
            out += ", got ";
            out += semantic_display_name(actual);
            return out;
        case K::DuplicateIdentifier:
            out = "duplicate ";
            out += first;
            out += ": ";
            out += second;
            return out;
        case K::UnsupportedSchema:
            out = "unsupported Usage Truth schemaVersion: ";
            out += std::to_string(countA);
            return out;
        case K::ContentIdMismatch:
            out = "contentID mismatch: expected ";
            out += first;
            out += ", got ";
            out += second;
            return out;
        case K::ResetCountMismatch:
            out = "observed reset count ";
            out += std::to_string(countA);
            out += " disagrees with ";
            out += std::to_string(countB);
            out += " reset details";
            return out;
        case K::ResetCountRequired: return "known or capped reset details require an observed reset count";
        case K::CappedTotalBelowDetails:
            out = "capped reset total ";
            out += std::to_string(countA);
            out += " is below ";
            out += std::to_string(countB);
            out += " reset details";
            return out;
        case K::ResetDetailCountOverflow:
            out = "reset detail count exceeds u32: ";
            out += std::to_string(countA);
            return out;
        case K::ProviderIdMismatch:
            out = first;
            out += " providerId ";
            out += second;
            out += " does not match stableProviderId ";
            out += third;
            return out;
        case K::Canonicalization:
            out = "cannot canonicalize Usage Truth v2: ";
            out += first;
            return out;
        case K::InvalidMobileContract: return "invalid Mobile Snapshot v3 contract";
        case K::UnsupportedMobileCatalogKey: return "unsupported Mobile Snapshot v3 catalog key";
    }
    // Reached only when kind holds a value with no case above; the text is then empty.
    return {};
}

}  // namespace corvane_models::truth_v2
