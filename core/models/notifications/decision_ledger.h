#pragma once
// The per-device decision ledger: what this device already posted, the
// groups that tie posts of one occasion together, and each window's latest
// usage sample. Everything is filed under digests; no raw identifier is kept.
//
// The application stores the toJson text verbatim and hands it back; only
// this module interprets it. Every mutation leaves the three lists in
// canonical order; a ledger that was only read keeps the order of its text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/json/json_dates.h"
#include "core/models/notifications/catalog.h"
#include "core/models/notifications/notifications_error.h"

namespace corvane_notifications {

using Instant = corvane_json::Instant;

inline constexpr std::uint16_t kLedgerSchemaVersion = 1;
inline constexpr std::size_t kMaxLedgerPosts = 512;
inline constexpr std::size_t kMaxLedgerGroups = 512;
inline constexpr std::size_t kMaxLedgerSamples = 256;
// Posts and samples older than this (relative to the evaluation) are forgotten.
inline constexpr std::int64_t kLedgerRetentionSeconds = 3888000;  // 45 days

struct NotificationLedgerPostV2 {
    std::string keyDigest;
    std::string groupDigest;
    NotificationEventV2 event = NotificationEventV2::UsageThreshold;
    std::optional<std::uint16_t> levelBasisPoints;
    std::uint8_t escalationLevel = 0;
    Instant postedAt{};
    bool operator==(const NotificationLedgerPostV2&) const = default;
};

struct NotificationLedgerGroupV2 {
    std::string groupDigest;
    NotificationEventV2 event = NotificationEventV2::UsageThreshold;
    std::optional<std::uint16_t> lastLevelBasisPoints;
    std::uint8_t escalationLevel = 0;
    bool armed = true;
    std::optional<Instant> episodeStartedAt;
    std::optional<Instant> lastPostedAt;
    bool operator==(const NotificationLedgerGroupV2&) const = default;
};

struct NotificationWindowSampleV2 {
    std::string windowDigest;
    std::uint16_t basisPoints = 0;
    Instant observedAt{};
    std::optional<Instant> resetAt;
    bool operator==(const NotificationWindowSampleV2&) const = default;
};

// What the reader fills; a ledger only after fromWire.
struct NotificationDecisionLedgerV2Wire {
    std::uint16_t schemaVersion = kLedgerSchemaVersion;
    std::uint16_t ruleVersion = kRuleVersion;
    std::string deviceDigest;
    std::vector<NotificationLedgerPostV2> posts;
    std::vector<NotificationLedgerGroupV2> groups;
    std::vector<NotificationWindowSampleV2> samples;
};

class NotificationDecisionLedgerV2 {
public:
    // InvalidLedger unless the digest is 64 characters of 0-9 / a-f.
    static NotificationsV2Result<NotificationDecisionLedgerV2> empty(std::string_view deviceDigest);
    // Reads and validates the text; InvalidLedger for anything unreadable or
    // for a ledger of another device.
    static NotificationsV2Result<NotificationDecisionLedgerV2> fromJson(std::string_view text,
                                                                        std::string_view deviceDigest);
    static NotificationsV2Result<NotificationDecisionLedgerV2> fromWire(NotificationDecisionLedgerV2Wire wire);

    // Compact text, members in field order.
    NotificationsV2Result<std::string> toJson() const;
    // RFC 8785 form of the same document.
    NotificationsV2Result<std::string> canonicalJsonBytes() const;

    std::uint16_t schemaVersion() const { return wire_.schemaVersion; }
    std::uint16_t ruleVersion() const { return wire_.ruleVersion; }
    const std::string& deviceDigest() const { return wire_.deviceDigest; }
    const std::vector<NotificationLedgerPostV2>& posts() const { return wire_.posts; }
    const std::vector<NotificationLedgerGroupV2>& groups() const { return wire_.groups; }
    const std::vector<NotificationWindowSampleV2>& samples() const { return wire_.samples; }

    bool hasPost(std::string_view keyDigest) const;
    const NotificationLedgerGroupV2* group(std::string_view groupDigest) const;
    const NotificationWindowSampleV2* sample(std::string_view windowDigest) const;

    // The group, appended new and armed when absent; an existing one is
    // returned unchanged whatever event is passed.
    NotificationLedgerGroupV2& groupEntry(std::string_view groupDigest, NotificationEventV2 event);

    void recordPost(std::string keyDigest, std::string groupDigest, NotificationEventV2 event,
                    std::optional<std::uint16_t> levelBasisPoints, std::uint8_t escalationLevel, Instant postedAt,
                    std::optional<Instant> episodeStart);
    void rearmGroup(std::string_view groupDigest, NotificationEventV2 event);
    void closeEpisode(std::string_view groupDigest, NotificationEventV2 event);
    void openEpisode(std::string_view groupDigest, NotificationEventV2 event, Instant start);
    void recordSample(std::string windowDigest, std::uint16_t basisPoints, Instant observedAt,
                      std::optional<Instant> resetAt);

    // Posts on the local calendar day of now (UTC shifted by the offset).
    std::uint32_t postsOnLocalDay(Instant now, std::int32_t utcOffsetMinutes) const;

    // Ages out posts and samples, holds the count limits, sets rule version 3.
    void prune(Instant now);
    void canonicalize();

    bool operator==(const NotificationDecisionLedgerV2& other) const;

private:
    explicit NotificationDecisionLedgerV2(NotificationDecisionLedgerV2Wire wire) : wire_(std::move(wire)) {}
    NotificationDecisionLedgerV2Wire wire_;
};

}  // namespace corvane_notifications
