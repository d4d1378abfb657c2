#pragma once
// TruthModelError: the one error of the usage-truth (and mobile-snapshot) model
// checks. Each variant keeps the values it names; message() gives its fixed text.
// Callers that must not show details classify by kind instead of passing the text.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace corvane_models::truth_v2 {

enum class MoneySemantic : std::uint8_t { Spend, Budget, Balance, Price };

enum class TruthModelErrorKind {
    EmptyField,
    EmptyCurrency,
    UnsafeAmountMinor,
    UsedPercentOutOfRange,
    MoneySemanticMismatch,
    DuplicateIdentifier,
    UnsupportedSchema,
    ContentIdMismatch,
    ResetCountMismatch,
    ResetCountRequired,
    CappedTotalBelowDetails,
    ResetDetailCountOverflow,
    ProviderIdMismatch,
    Canonicalization,
    InvalidMobileContract,
    UnsupportedMobileCatalogKey,
};

struct TruthModelError {
    TruthModelErrorKind kind = TruthModelErrorKind::InvalidMobileContract;
    // Texts the variant carries: member name, set name, record kind, identifiers,
    // the canonical writer's message (which ones depends on kind).
    std::string first;
    std::string second;
    std::string third;
    std::int64_t amount = 0;    // UnsafeAmountMinor
    std::uint64_t countA = 0;   // basis points, version, observed/total count, detail count
    std::uint64_t countB = 0;   // details count, number of resets
    MoneySemantic expected = MoneySemantic::Spend;
    MoneySemantic actual = MoneySemantic::Spend;

    static TruthModelError empty_field(std::string member);
    static TruthModelError empty_currency();
    static TruthModelError unsafe_amount_minor(std::int64_t amount);
    static TruthModelError used_percent_out_of_range(std::uint16_t basisPoints);
    static TruthModelError money_semantic_mismatch(MoneySemantic expected, MoneySemantic actual);
    static TruthModelError duplicate_identifier(std::string setName, std::string identifier);
    static TruthModelError unsupported_schema(std::uint16_t version);
    static TruthModelError content_id_mismatch(std::string recomputed, std::string declared);
    static TruthModelError reset_count_mismatch(std::uint32_t observed, std::uint32_t details);
    static TruthModelError reset_count_required();
    static TruthModelError capped_total_below_details(std::uint32_t total, std::uint32_t resets);
    static TruthModelError reset_detail_count_overflow(std::uint64_t resets);
    static TruthModelError provider_id_mismatch(std::string recordKind, std::string recordProviderId,
                                                std::string stableProviderId);
    static TruthModelError canonicalization(std::string writerMessage);
    static TruthModelError invalid_mobile_contract();
    static TruthModelError unsupported_mobile_catalog_key();

    std::string message() const;
    friend bool operator==(const TruthModelError&, const TruthModelError&) = default;
};

// "Spend", "Budget", "Balance", "Price": the names used in error texts.
const char* semantic_display_name(MoneySemantic semantic);

// A value or an error, for the checked conversions and envelope operations.
template <class T, class E = TruthModelError>
class Expected {
public:
    Expected(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Expected(E error) : data_(std::in_place_index<1>, std::move(error)) {}
    bool ok() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const E& error() const { return std::get<1>(data_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> data_;
};

// For operations that succeed with nothing to return.
struct Ok {
    friend bool operator==(Ok, Ok) = default;
};
using Check = Expected<Ok>;

}  // namespace corvane_models::truth_v2
