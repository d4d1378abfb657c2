// The pure rules of the usage-history document: readings of a snapshot, reset
// detection, ingestion, the one-time import of the older day store, trimming,
// order and captured days. No input or output, no clock.
#include <QString>

#include <algorithm>
#include <cmath>
#include <set>

#include "shared/history/UsageHistoryCalendar.h"
#include "shared/history/UsageHistoryRepository.h"

namespace corvane {

namespace {

using Row = UsageHistoryRepository::CarrierRow;
namespace calendar = usage_history_calendar;

// In basis points, like the large fall below; the next two constants are in seconds.
constexpr std::int64_t kSmallShare = 1000;  // 10 %
constexpr std::int64_t kLargeFall = 5000;   // 50 points
constexpr double kEarlyResetMinimumMove = 600;
// Serves twice in isReset: as tolerance around the computed window start, and as the least move of
// the reset time when no window length is known.
constexpr double kWindowStartSlack = 3600;

std::string unicodeTrimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

double seconds(Date date) { return secondsSince1970(date); }

// Used share of a fraction in basis points, halves away from zero; absent
// outside 0 … 10,000.
std::optional<std::int64_t> basisPoints(double fraction) {
    if (!std::isfinite(fraction)) return std::nullopt;
    const double points = std::round(fraction * UsageHistoryRepository::maxBasisPoints);
    // The range is tested after rounding and before the cast, so a huge value never reaches the
    // integer conversion. 1.00004 rounds to 10,000 and passes; 1.0001 gives 10,001 and is refused.
    if (!(points >= 0 && points <= UsageHistoryRepository::maxBasisPoints)) return std::nullopt;
    return static_cast<std::int64_t>(points);
}

std::optional<std::string> seriesID(const SpendSnapshot::SnapshotProvider& provider,
                                    const SpendSnapshot::SnapshotWindow& window) {
    // A stable ID wins as long as something is left after trimming; otherwise the ID is put
    // together from slug, key and length.
    if (const auto& stable = window.usageTruthStableWindowID()) {
        std::string id = unicodeTrimmed(*stable);
        if (!id.empty()) return id;
    }
    if (!window.windowKey() || provider.slug().empty()) return std::nullopt;
    const std::string key = unicodeTrimmed(*window.windowKey());
    if (key.empty()) return std::nullopt;
    std::string id = provider.slug() + "|" + key;
    // The length keeps windows with the same key but different durations in separate series: slug
    // "p", key "week" and 604800 s give "p|week|604800". A length below 1 is left out.
    if (const auto& length = window.limitWindowSeconds(); length && *length >= 1) id += "|" + std::to_string(*length);
    return id;
}

}  // namespace

std::vector<Row> UsageHistoryRepository::carrierRows(const SpendSnapshot& snapshot) {
    std::vector<Row> rows;
    for (const auto& provider : snapshot.providers()) {
        if (!provider.isActive() || provider.isStale()) continue;
        for (const auto& window : provider.windows()) {
            auto id = seriesID(provider, window);
            auto used = basisPoints(window.percent());
            if (!id || !used) continue;
            // The time of the reading is taken from the closest source: the window, then its
            // provider, then the snapshot. A window with none of them is dropped, since a sample
            // cannot be placed without a date.
            std::optional<Date> observed = window.lastReadAt();
            if (!observed) observed = provider.contentReadAt();
            if (!observed) observed = snapshot.usageTruthSnapshotContentAt();
            if (!observed) continue;
            // A reset at or before the reading means that the window had already ended, so its
            // share says nothing about the current one.
            if (window.resetAt() && *window.resetAt() <= *observed) continue;
            rows.push_back({std::move(*id), provider.slug(), window.windowKey().value_or(""),
                            window.limitWindowSeconds(), *observed, *used, window.sourceNote(), window.resetAt()});
        }
    }
    return rows;
}

bool UsageHistoryRepository::isReset(const Row& row, const UsageHistorySample& previous) {
    // Just a strictly later reading can show a reset, and the earlier one must have announced a
    // reset time to compare with.
    if (!(row.observedAt > previous.observedAt) || !previous.resetAt) return false;
    const Date observed = row.observedAt;
    const Date previousReset = *previous.resetAt;
    // Without a new reset time, 8000 falling to 900 counts before the announced time: 900 is small
    // and the fall is 7100. From 5500 to 900 the fall is 4600, too little.
    if (!row.resetAt) {
        // The announced reset has passed, or the share fell from high to low.
        return observed >= previousReset ||
               (row.usedBasisPoints <= kSmallShare && previous.usedBasisPoints - row.usedBasisPoints >= kLargeFall);
    }
    const Date reset = *row.resetAt;
    if (!(reset > observed) || !(reset > previousReset)) return false;
    // The old window has ended and a later reset is announced.
    if (observed >= previousReset) return true;
    // Early reset: the reset moved well later while the share dropped sharply.
    if (seconds(reset) - seconds(previousReset) < kEarlyResetMinimumMove) return false;
    if (!(row.usedBasisPoints < previous.usedBasisPoints)) return false;
    // Small, or at most half of before: 4000 to 2000 qualifies, 4000 to 2500 does not. The strict
    // comparison above rules out 0 after 0, which would pass here.
    if (!(row.usedBasisPoints <= kSmallShare || previous.usedBasisPoints >= 2 * row.usedBasisPoints)) return false;
    const auto length = row.durationSeconds ? row.durationSeconds : previous.durationSeconds;
    if (length && *length > 0) {
        // The new window must have started around the two readings.
        const double start = seconds(reset) - static_cast<double>(*length);
        // With readings at 10:00 and 11:00, a 5-hour window resetting at 16:00 started at 11:00,
        // inside 09:00 to 12:00. A reset at 18:00 would put the start at 13:00, so no reset is
        // counted.
        return start >= seconds(previous.observedAt) - kWindowStartSlack && start <= seconds(observed) + kWindowStartSlack;
    }
    return seconds(reset) - seconds(previousReset) >= kWindowStartSlack;
}

UsageHistoryRepository::IngestResult UsageHistoryRepository::applyIngest(const SpendSnapshot& snapshot,
                                                                         const UsageHistoryFile& file, Date now) {
    const auto& contentID = snapshot.usageTruthContentID();
    const bool hasContentID = contentID && !contentID->empty();
    // The file goes back untouched, not even pruned.
    if (hasContentID && file.lastContentID == contentID) return {file, UsageHistoryIngestOutcome::unchangedContent()};

    UsageHistoryFile next;
    next.schemaVersion = schemaVersion;
    // A snapshot without an ID leaves the last known one in place, so that content is still
    // recognised when it comes again.
    next.lastContentID = hasContentID ? contentID : file.lastContentID;
    next.migratedLocalHistory = file.migratedLocalHistory;

    const auto rows = carrierRows(snapshot);
    if (rows.empty()) {
        // The samples stay as they are, but the content ID has moved on: the same snapshot will
        // next be reported as unchanged.
        next.samples = file.samples;
        return {std::move(next), UsageHistoryIngestOutcome::skipped(UsageHistorySkipReason::noKnownWindows)};
    }

    std::vector<UsageHistorySample> working = file.samples;
    std::int64_t appended = 0, resets = 0;
    for (const auto& row : rows) {
        // Searching from the back finds the newest carrier sample of the series, which relies on
        // the order pruned leaves. Rows appended earlier in this loop are seen as well, while
        // imported samples take no part.
        auto previous = std::find_if(working.rbegin(), working.rend(), [&](const UsageHistorySample& s) {
            return s.origin == UsageHistorySampleOrigin::carrier && s.seriesID == row.seriesID;
        });
        std::int64_t segment = 0;
        bool reset = false;
        if (previous != working.rend()) {
            reset = isReset(row, *previous);
            segment = previous->segment + (reset ? 1 : 0);
            // Same time, share and reset time mean that the reading is already stored. A different
            // source note alone does not add a sample.
            if (!reset && previous->observedAt == row.observedAt && previous->usedBasisPoints == row.usedBasisPoints &&
                previous->resetAt == row.resetAt)
                continue;
        }
        working.push_back({row.seriesID, row.providerSlug, row.windowKey, row.durationSeconds, contentID.value_or(""),
                           row.observedAt, row.usedBasisPoints, row.sourceNote, row.resetAt, segment,
                           UsageHistorySampleOrigin::carrier});
        ++appended;
        if (reset) ++resets;
    }
    // Pruning happens even when nothing was appended; the two counts are taken before it.
    next.samples = pruned(std::move(working), now);
    if (appended == 0)
        return {std::move(next), UsageHistoryIngestOutcome::skipped(UsageHistorySkipReason::contentChangedElsewhere)};
    return {std::move(next), UsageHistoryIngestOutcome::recorded(appended, resets)};
}

UsageHistoryRepository::MigrationResult UsageHistoryRepository::applyMigration(
    const UsageHistoryFile& file, const std::vector<UsageHistoryDay>& legacyDays, Date now) {
    // The flag makes the import a one-time step; a second call returns the file unchanged.
    if (file.migratedLocalHistory) return {file, {0, true, false}};
    std::vector<const UsageHistoryDay*> days;
    for (const auto& d : legacyDays) days.push_back(&d);
    // Sorts pointers, so the day records are not copied; they stay valid because legacyDays
    // outlives this call.
    std::stable_sort(days.begin(), days.end(), [](const auto* a, const auto* b) { return a->day < b->day; });

    std::vector<UsageHistorySample> samples = file.samples;
    std::int64_t imported = 0;
    for (const auto* d : days) {
        auto parsed = calendar::parseDayKey(d->day);
        auto start = parsed ? calendar::startOfDay(*parsed) : std::nullopt;
        // A day whose key does not parse, or that has no start, is passed over without stopping
        // the import.
        if (!start) continue;
        // The map keeps slugs in ascending order; spend is not carried over.
        for (const auto& [slug, entry] : d->providers) {
            if (!entry.maxPercent || !std::isfinite(*entry.maxPercent)) continue;
            const double fraction = *entry.maxPercent;
            // Out-of-range shares are clamped here, whereas basisPoints refuses them: 1.2 becomes
            // 10,000 and -0.1 becomes 0.
            const std::int64_t used = fraction <= 0 ? 0 : static_cast<std::int64_t>(std::round(std::min(fraction, 1.0) * maxBasisPoints));
            samples.push_back({legacySeriesPrefix + slug, slug, "", std::nullopt, "", *start, used, std::nullopt,
                               std::nullopt, 0, UsageHistorySampleOrigin::importedLocalHistory});
            ++imported;
        }
    }
    // The flag is set even if no day gave a sample, so the older store is not read in again. The
    // last content ID is carried over for applyIngest.
    UsageHistoryFile next{schemaVersion, pruned(std::move(samples), now), file.lastContentID, true};
    return {std::move(next), {imported, false, false}};
}

bool UsageHistoryRepository::sampleOrder(const UsageHistorySample& a, const UsageHistorySample& b) {
    // Time decides first, then series, then segment. Samples equal in all three keep their given
    // order through the stable sort in pruned.
    if (a.observedAt != b.observedAt) return a.observedAt < b.observedAt;
    if (a.seriesID != b.seriesID) return a.seriesID < b.seriesID;
    return a.segment < b.segment;
}

std::vector<UsageHistorySample> UsageHistoryRepository::pruned(std::vector<UsageHistorySample> samples, Date now) {
    const Date oldest = now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(retention));
    // A sample exactly at the limit stays.
    std::erase_if(samples, [&](const UsageHistorySample& s) { return s.observedAt < oldest; });
    std::stable_sort(samples.begin(), samples.end(), sampleOrder);
    // After sorting, the oldest samples stand in front, so cutting there keeps the newest
    // maxSamples.
    if (samples.size() > maxSamples) samples.erase(samples.begin(), samples.end() - maxSamples);
    return samples;
}

int UsageHistoryRepository::capturedDays(const UsageHistoryFile& file, Date now) {
    const QDate today = calendar::localDate(now);
    // Today counts as one of the days, hence the minus one: a window of 7 days would start 6 days
    // back.
    const QDate first = today.addDays(-(coverageWindowDays - 1));
    if (!first.isValid() || !calendar::startOfDay(first)) return 0;
    std::set<qint64> days;
    for (const auto& s : file.samples) {
        const QDate day = calendar::localDate(s.observedAt);
        // Several samples on one local day count once, imported ones included; days after today
        // are ignored.
        if (day >= first && day <= today) days.insert(day.toJulianDay());
    }
    return static_cast<int>(days.size());
}

}  // namespace corvane
