#pragma once
// The widget's hand-picked windows: at most six stable window keys, kept in
// the app-group suite under "widget.customWindows.v1", with the moment each
// key was first found missing from the snapshot's windows. A missing key
// stays (as outdated) for 48 hours, then goes; older keys move to their
// current form. Under the standard key the list lives in the surface
// preferences, which mirror it under that key, so the normalising rule lives
// here for both. Also typed access to the widget's surface preferences and
// its refresh interval.
//
// A plain value over the suite (absent: empty reads, no writes); no state in
// memory, every call reads the suite afresh. Both processes write it; a
// reconciliation writes only what it changed, and only while the suite still
// holds the picks and bookkeeping it worked from (else it works again from
// what the suite holds), so a save of the other process in between survives.

#include <QVariant>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/model/JsonCoding.h"
#include "shared/surfaces/ProviderSort.h"
#include "shared/widgetmodel/WidgetWindowSortMode.h"

namespace corvane {

struct SurfacePreferences;

class WidgetCustomWindowSelectionStore {
public:
    static constexpr const char* defaultsKey = "widget.customWindows.v1";
    static constexpr const char* missingSinceSuffix = ".missingSince";
    static constexpr const char* rotateLimitsDefaultsKey = "corvane.widget.rotateLimits";
    static constexpr const char* refreshIntervalDefaultsKey = "corvane.widget.refreshIntervalMin";
    static constexpr int maxSelection = 6;
    static constexpr double missingRetention = 172800;  // seconds

    struct Reconciliation {
        std::vector<std::string> keys;          // every kept key, in list order
        std::vector<std::string> outdatedKeys;  // kept but not offered now
        std::vector<std::string> removedKeys;   // missing for longer than the retention
        bool operator==(const Reconciliation&) const = default;
    };

    explicit WidgetCustomWindowSelectionStore(std::optional<platform::UserDefaults> defaults,
                                              std::string key = defaultsKey);

    // Keys trimmed of white space and line breaks, blank keys and repeats
    // dropped (exact comparison), first-seen order, at most `maxSelection`;
    // empty when `maxSelection` is below 1.
    static std::vector<std::string> normalizedKeys(const std::vector<std::string>& keys, int maxSelection);

    std::vector<std::string> loadKeys() const;
    // Returns the normalised list it stored.
    std::vector<std::string> saveKeys(const std::vector<std::string>& keys) const;
    void clear() const;
    // The stored keys not in `available` (all of them for an empty set).
    std::vector<std::string> outdatedKeys(const std::set<std::string>& available) const;

    // Moves older keys to their aliases, keeps offered keys, keeps missing
    // ones for `retention` seconds from when they were first missed.
    // With nothing offered (no snapshot, no windows) nothing is judged and
    // nothing written: the stored keys come back as they are, all outdated.
    Reconciliation reconcile(const std::set<std::string>& availableKeys,
                             const std::map<std::string, std::string>& legacyAliases, Date now,
                             double retention = missingRetention) const;

    SurfacePreferences surfacePreferences() const;
    bool loadRotateLimits() const;
    WidgetWindowSortMode loadSortMode() const;
    void saveSortMode(WidgetWindowSortMode mode) const;
    ProviderSortOrder loadProviderSortOrder() const;
    void saveProviderSortOrder(ProviderSortOrder order) const;
    // The stored minutes; `fallback` without a suite or for 0 (also a missing key).
    double loadRefreshIntervalMin(double fallback) const;

private:
    bool isStandardKey() const { return key_ == defaultsKey; }
    std::vector<std::string> storedKeys() const;
    // The stored list and missing-since map as the suite holds them.
    static std::vector<std::string> keysOf(const QVariant& stored);
    static std::map<std::string, Date> missingSinceOf(const QVariant& stored, bool* valid);
    void writeKeys(const std::vector<std::string>& keys) const;

    // A reconciliation worked out from one reading of the suite, and what
    // of it differs from that reading.
    struct Worked {
        Reconciliation result;
        std::map<std::string, Date> missing;
        bool keysChanged = false;
        bool missingChanged = false;
    };
    static Worked work(const std::vector<std::string>& stored, const QVariant& storedMissing,
                       const std::set<std::string>& availableKeys,
                       const std::map<std::string, std::string>& legacyAliases, Date now, double retention);

    // A handle: copies reach the same suite, and writing through it changes
    // no state of this value.
    mutable std::optional<platform::UserDefaults> defaults_;
    std::string key_;
};

}  // namespace corvane
