#pragma once
// One provider's usage windows as display rows: labels, used fraction and
// its percent text, reset line, window length, elapsed fraction, pace and
// burn rate, with the number of live windows left out. The popover asks for
// one row per provider card (its most used live window); any row budget
// works.
//
// Built from one Provider value, the clock time and, for the burn rate of
// the returned rows only, the hourly usage store. Keeps no state.

#include <optional>
#include <string>
#include <vector>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/analytics/WindowPace.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

class HourlyUsageStore;
class Provider;

struct ProviderWindowRowsPresentation {
    struct Row {
        std::string providerSlug;
        std::string providerName;
        std::string rawLabel;   // the key of the window in the provider's windowStates
        std::string fullLabel;  // provider label and window label
        double percent = 0;     // 0…1
        std::string percentText;  // "0%" … "100%"
        std::string resetText;
        std::optional<Date> resetAt;
        std::optional<double> windowLength;  // seconds, as stated or guessed from the label
        std::optional<double> elapsedFraction;
        WindowPace::Result pace;
        // Filled only for the rows that are returned.
        std::optional<WindowBurnRate::Result> burnRate;

        const std::string& id() const { return rawLabel; }
        bool operator==(const Row&) const = default;
    };

    std::vector<Row> visible;  // in display order
    int moreCount = 0;         // live windows without a row in `visible`

    bool operator==(const ProviderWindowRowsPresentation&) const = default;

    // Live windows are those with a state whose reset is absent or at most
    // 60 s past. With `showsAll`, or a limit no smaller than the number of
    // live windows, every row comes in window order; otherwise the `limit`
    // (negative counts as 0) highest ranked: higher percent, a reset before
    // none, the earlier reset, then the full label.
    static ProviderWindowRowsPresentation make(const Provider& provider, Date now, int limit, bool showsAll,
                                               HourlyUsageStore& history);

    // "Reset unavailable", "reset in 2h 15m · 14:05" or "Reset now", from the
    // translation table.
    static std::string resetText(std::optional<Date> resetAt, Date now);
};

}  // namespace corvane
