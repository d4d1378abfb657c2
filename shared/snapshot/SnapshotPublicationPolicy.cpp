/*
 * Compares a candidate snapshot with the last published one in two steps: first age and source,
 * then content. Content is compared as sorted JSON text without the write time, so a candidate
 * that differs only in when it was written is a heartbeat. When a fingerprint cannot be made, the
 * candidate is published.
 */
#include "shared/snapshot/SnapshotPublicationPolicy.h"

#include <QString>

namespace corvane::SnapshotPublicationPolicy {

namespace {

std::optional<std::string> sourceValue(const std::optional<std::string>& raw) {
    if (!raw) return std::nullopt;
    QString text = QString::fromStdString(*raw).trimmed().toLower();
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

bool sameSource(const SpendSnapshot& a, const SpendSnapshot& b) {
    auto fa = sourceValue(a.sourceFingerprintHex()), fb = sourceValue(b.sourceFingerprintHex());
    // Two fingerprints settle it even when the device names differ. Otherwise the names decide,
    // and two missing names compare equal, so unidentified snapshots count as one source.
    if (fa && fb) return *fa == *fb;
    return sourceValue(a.sourceDeviceName()) == sourceValue(b.sourceDeviceName());
}

}  // namespace

FingerprintResult semanticFingerprint(const SpendSnapshot& snapshot) {
    FingerprintResult result;
    try {
        const std::string text = snapshot.toJson(SnapshotDateForm::secondsSince1970).dump();
        nlohmann::json value = nlohmann::json::parse(text);
        if (!value.is_object()) {
            result.error = FingerprintError::invalidSnapshotRoot;
            result.message = "the snapshot's JSON form is not an object";
            return result;
        }
        // Only the top-level time goes; a changed contentReadAt in a provider still makes the
        // content new.
        value.erase("writtenAt");
        result.bytes = value.dump();  // object keys are kept sorted
    } catch (const std::exception& error) {
        result.error = FingerprintError::encodingFailed;
        result.message = error.what();
    }
    return result;
}

Decision decision(const std::optional<SpendSnapshot>& previous, const SpendSnapshot& candidate) {
    if (!previous) return Decision::publish;
    // Equal times are not stale, and an older snapshot from another source goes on to the content
    // check.
    if (candidate.writtenAt() < previous->writtenAt() && sameSource(*previous, candidate)) return Decision::stale;
    auto before = semanticFingerprint(*previous);
    auto after = semanticFingerprint(candidate);
    if (!before.ok() || !after.ok()) return Decision::publish;
    return *before.bytes == *after.bytes ? Decision::heartbeat : Decision::publish;
}

Date contentWrittenAt(const std::optional<Date>& latestContentReadAt, const std::optional<SpendSnapshot>& previous,
                      Date fetchedAt) {
    if (latestContentReadAt) return *latestContentReadAt;
    if (previous && previous->writtenAt() > distantPast()) return previous->writtenAt();
    return fetchedAt;
}

}  // namespace corvane::SnapshotPublicationPolicy
