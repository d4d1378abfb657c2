#pragma once
// The usage-history document "usage-history.v2.json": a flat list of dated
// samples, one per usage window per ingested spend snapshot, and the
// bookkeeping that lets ingestion skip a snapshot already recorded and import
// the older day store only once.
//
// The file form is compact JSON with sorted keys, absent optionals left out
// and dates as whole-second UTC texts, so two equal documents give identical
// bytes. Reading is lenient about missing keys and strict about types.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/model/JsonCoding.h"

namespace corvane {

enum class UsageHistorySampleOrigin {
    carrier,               // recorded from a spend snapshot
    importedLocalHistory,  // imported from the older day store
};

const char* rawValue(UsageHistorySampleOrigin origin);
std::optional<UsageHistorySampleOrigin> usageHistorySampleOrigin(std::string_view raw);

// One reading of one usage window.
struct UsageHistorySample {
    std::string seriesID;
    std::string providerSlug;
    std::string windowKey;  // empty for imported samples
    std::optional<std::int64_t> durationSeconds;
    std::string contentID;  // empty when the snapshot had none, and for imported samples
    Date observedAt{};
    std::int64_t usedBasisPoints = 0;  // 0 … 10,000
    std::optional<std::string> sourceNote;
    std::optional<Date> resetAt;
    std::int64_t segment = 0;  // grows by one at each detected reset of the window
    UsageHistorySampleOrigin origin = UsageHistorySampleOrigin::carrier;

    bool operator==(const UsageHistorySample&) const = default;
};

struct UsageHistoryFile {
    std::int64_t schemaVersion = 1;
    std::vector<UsageHistorySample> samples;
    std::optional<std::string> lastContentID;
    bool migratedLocalHistory = false;

    // What a missing or zero-length file reads as.
    static UsageHistoryFile empty() { return {}; }
    bool operator==(const UsageHistoryFile&) const = default;
};

class UsageHistoryDecodeError {
public:
    enum class Kind { futureSchema, malformed };

    static UsageHistoryDecodeError futureSchema(std::int64_t version) { return {Kind::futureSchema, version}; }
    static UsageHistoryDecodeError malformed() { return {Kind::malformed, 0}; }

    Kind kind() const { return kind_; }
    // The version found; 0 for malformed.
    std::int64_t version() const { return version_; }
    // "malformed", or "futureSchema(3)".
    std::string text() const;

    bool operator==(const UsageHistoryDecodeError&) const = default;

private:
    UsageHistoryDecodeError(Kind kind, std::int64_t version) : kind_(kind), version_(version) {}
    Kind kind_;
    std::int64_t version_;
};

// A document, or why there is none.
class UsageHistoryFileResult {
public:
    UsageHistoryFileResult(UsageHistoryFile file) : value_(std::move(file)) {}
    UsageHistoryFileResult(UsageHistoryDecodeError error) : value_(error) {}

    bool ok() const { return std::holds_alternative<UsageHistoryFile>(value_); }
    explicit operator bool() const { return ok(); }
    const UsageHistoryFile& file() const { return std::get<UsageHistoryFile>(value_); }
    UsageHistoryFile& file() { return std::get<UsageHistoryFile>(value_); }
    const UsageHistoryDecodeError& error() const { return std::get<UsageHistoryDecodeError>(value_); }

    bool operator==(const UsageHistoryFileResult&) const = default;

private:
    std::variant<UsageHistoryFile, UsageHistoryDecodeError> value_;
};

namespace usage_history_document {

// The bytes to store; absent when a text is not UTF-8.
std::optional<std::string> encode(const UsageHistoryFile& file);
// Decoding with the version check: a readable document of version 2 or more,
// or an unreadable one whose "schemaVersion" is an integer of 2 or more, is
// futureSchema; anything else unreadable is malformed. Never throws.
UsageHistoryFileResult decode(std::string_view bytes);

// JSON text to a value tree, both history files' way: nesting bounded, absent
// on any syntax error (a NUL byte and text that is not UTF-8 included).
std::optional<nlohmann::json> parseJson(std::string_view bytes);

}  // namespace usage_history_document

}  // namespace corvane
