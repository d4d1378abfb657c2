#pragma once
// Judges a newly built snapshot against the one published before it: new
// content, the same content again, or an older snapshot of the same source.
// Pure functions; no state, no files.

#include <optional>
#include <string>

#include "shared/model/JsonCoding.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

namespace SnapshotPublicationPolicy {

enum class Decision { publish, heartbeat, stale };

inline bool shouldPublishContent(Decision decision) { return decision == Decision::publish; }

enum class FingerprintError {
    invalidSnapshotRoot,  // the snapshot's JSON form is not an object
    encodingFailed,       // the snapshot cannot be coded as JSON
};

struct FingerprintResult {
    std::optional<std::string> bytes;  // present on success
    std::optional<FingerprintError> error;
    std::string message;  // what failed, when it failed
    bool ok() const { return bytes.has_value(); }
};

// The snapshot's JSON without its top-level "writtenAt", keys sorted at every
// level, dates as seconds since 1970.
FingerprintResult semanticFingerprint(const SpendSnapshot& snapshot);

Decision decision(const std::optional<SpendSnapshot>& previous, const SpendSnapshot& candidate);

// The content time of a published snapshot: the latest read time, else the
// previous snapshot's writtenAt when it holds data, else the fetch time.
Date contentWrittenAt(const std::optional<Date>& latestContentReadAt, const std::optional<SpendSnapshot>& previous,
                      Date fetchedAt);

}  // namespace SnapshotPublicationPolicy

}  // namespace corvane
