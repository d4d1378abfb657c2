#pragma once
// The phone-facing view of one admitted mobile snapshot: the core's typed
// projection turned into texts, integers and dates that screens show without
// knowing the core's enumerations. Only what a phone surface shows is kept;
// an unreadable date degrades its own field, and drops a provider, a wallet
// or a change only when that record cannot do without it. A plain value;
// callable from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

struct MobilePresentationSnapshot {
    struct Money {
        std::int64_t amountMinor = 0;
        std::string currency;
        std::string period;  // "oneTime", "calendarDay", ..., "unknown"

        bool operator==(const Money&) const = default;
        std::size_t hash() const;
    };

    struct Window {
        std::string stableWindowID;
        std::string windowKey;
        std::optional<std::string> scopeModelDisplayName;
        std::optional<std::int64_t> durationSeconds;
        std::string usedPercentState;  // "known", "unknown", "stale" or "error"
        std::optional<std::int64_t> usedPercentBasisPoints;
        std::string resetState;  // same four words
        std::optional<Date> resetAt;
        std::optional<Date> providerReadAt;
        std::optional<std::string> errorClass;
        std::optional<std::string> unknownReason;

        bool operator==(const Window&) const = default;
        std::size_t hash() const;
    };

    struct Wallet {
        std::optional<std::int64_t> bankedResetCount;
        std::optional<std::string> bankedResetUnknownReason;
        std::vector<Date> resetExpiries;
        std::optional<std::int64_t> resetTotalCount;  // set when the list was capped
        std::vector<Money> creditBalances;
        Date refreshedAt{};

        bool operator==(const Wallet&) const = default;
        std::size_t hash() const;
    };

    struct Provider {
        std::string providerKey;
        std::string availability;  // "active", "neverFetched", "stale", "needsReauth", "temporarilyUnavailable"
        Date readAt{};
        std::vector<Window> windows;
        std::optional<Wallet> wallet;
        std::optional<Money> spendMtd;
        std::optional<Date> spendObservedAt;

        bool operator==(const Provider&) const = default;
        std::size_t hash() const;
    };

    // One change-ledger entry.
    struct Change {
        std::string providerKey;
        std::string stableWindowID;
        std::string eventKind;  // "usageChanged" or "reset"
        std::optional<std::int64_t> previousBasisPoints;
        std::optional<std::int64_t> currentBasisPoints;
        Date observedAt{};
        std::optional<Date> resetAt;

        bool operator==(const Change&) const = default;
        std::size_t hash() const;
    };

    static constexpr std::int64_t currentSchemaVersion = 3;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string contentID;
    std::string usageTruthContentID;
    std::string ledgerContentID;
    Date snapshotContentAt{};
    Date snapshotTransportAt{};
    std::vector<Provider> providers;
    std::vector<Change> changes;
    std::optional<Money> budget;

    // None when either snapshot date is unreadable.
    static std::optional<MobilePresentationSnapshot> from(const MobileSnapshotV3AppleSnapshot& snapshot);

    // The 40 key names the coded form may carry (the two older wallet keys
    // are not among them). Nothing consults it; kept for whoever persists
    // the coded form.
    static const std::set<std::string>& persistedKeyAllowlist();

    // The coded form: absent optionals are left out, lists always written.
    // The type fixes no date form; the caller picks one for both directions.
    enum class DateCoding { isoMilliseconds, secondsSince1970 };
    nlohmann::json toJson(DateCoding dates = DateCoding::isoMilliseconds) const;
    // Throws DecodingError naming the failing key. A wallet without
    // "creditBalances" reads the older "creditBalanceMinor"/"creditCurrency".
    static MobilePresentationSnapshot fromJson(const nlohmann::json& value,
                                               DateCoding dates = DateCoding::isoMilliseconds);

    bool operator==(const MobilePresentationSnapshot&) const = default;
    std::size_t hash() const;
};

namespace mobile_presentation {
// An RFC 3339 date-time with a required zone, with or without a fraction.
std::optional<Date> readWireDate(const std::string& text);
}  // namespace mobile_presentation

}  // namespace corvane
