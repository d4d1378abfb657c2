#pragma once
// This device's memory of the second-generation rules: the core's decision
// ledger (opaque text), the audit trail of recent decisions and the shadow
// log comparing them with the first-generation posts.
//
// The file form is one compact JSON object; dates are UTC with whole seconds
// ("2025-03-01T07:05:09Z") and are read back only in that form. A document
// decodes only as a whole: one bad row makes it undecodable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/model/JsonCoding.h"

namespace corvane {

struct NotificationsV2AuditRow {
    // One to one, in this order, with the core's decision outcomes.
    enum class Outcome { posted, deduped, quietHours, stale, permissionDenied, capped, suppressedByLimitReached };

    static constexpr std::size_t keyDigestPrefixLength = 12;

    std::string eventID;
    Outcome outcome = Outcome::posted;
    Date decidedAt{};
    std::string keyDigestPrefix;
    bool delivered = false;
    bool shadow = false;
    std::optional<std::int64_t> escalationLevel;  // posted decisions only
    std::optional<Date> deferredUntil;            // quiet-hours decisions only
    // A decision without permission because no notification server ran
    // (written only when true).
    bool noNotificationServer = false;

    // The first 12 characters of a key digest (all of it when shorter).
    static std::string keyDigestPrefixOf(std::string_view keyDigest);

    static const char* rawValue(Outcome outcome);
    static std::optional<Outcome> outcomeFromRawValue(const std::string& text);

    bool operator==(const NotificationsV2AuditRow&) const = default;
};

struct NotificationsV2ShadowRecord {
    struct Divergence {
        enum class Kind { legacyOnly, canonicalOnly };

        std::string eventID;
        Kind kind = Kind::legacyOnly;
        std::string keyDigestPrefix;
        std::optional<NotificationsV2AuditRow::Outcome> canonicalOutcome;
        bool comparable = false;

        static const char* rawValue(Kind kind);
        static std::optional<Kind> kindFromRawValue(const std::string& text);

        bool operator==(const Divergence&) const = default;
    };

    Date recordedAt{};
    std::int64_t compared = 0;
    std::int64_t agreements = 0;
    std::vector<Divergence> divergences;
    std::int64_t unmappedLegacy = 0;

    // The divergences that count as real disagreements, in order.
    std::vector<Divergence> comparableDivergences() const;
    bool isClean() const;

    bool operator==(const NotificationsV2ShadowRecord&) const = default;
};

struct NotificationsV2Document {
    static constexpr std::int64_t currentSchemaVersion = 1;
    static constexpr std::size_t auditLimit = 200;
    static constexpr std::size_t shadowLogLimit = 50;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string deviceDigest;
    std::string ledger;  // the core's text, kept verbatim; empty = no ledger
    std::vector<NotificationsV2AuditRow> audit;           // newest first
    std::vector<NotificationsV2ShadowRecord> shadowLog;   // newest first

    // One evaluation's rows, in the order it produced them: the last one
    // becomes the newest. An empty batch changes nothing (no trim either).
    void appendAudit(const std::vector<NotificationsV2AuditRow>& rows);
    void appendShadowRecord(const NotificationsV2ShadowRecord& record);
    const NotificationsV2AuditRow* latestAuditRow(std::string_view eventID) const;

    nlohmann::ordered_json toJson() const;
    // Throws DecodingError.
    static NotificationsV2Document fromJson(const nlohmann::json& value);
    // Compact JSON text. Throws nlohmann::json::exception for text that is
    // not UTF-8.
    std::string encoded() const;
    // Throws DecodingError or nlohmann::json::exception.
    static NotificationsV2Document decode(std::string_view bytes);

    bool operator==(const NotificationsV2Document&) const = default;
};

namespace notifications_v2_coding {
// Dates of the rules documents: "YYYY-MM-DDTHH:MM:SSZ", nothing else.
std::string dateString(Date date);
std::optional<Date> parseDate(std::string_view text);
}  // namespace notifications_v2_coding

}  // namespace corvane
