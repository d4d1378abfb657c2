#pragma once
// The Overview's pure rules for the subscription and API sections: vendor
// status feeds, the price buttons, the stale rule, the sample-data note and
// the API account texts. No widgets; the sections draw what these return.

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/Provider.h"
#include "shared/providers/ProviderStatusService.h"

namespace corvane::OverviewSpendTexts {

// The status feeds of the given providers, each once, sorted by raw value.
std::vector<ProviderStatusFeed> statusFeeds(const std::vector<const Provider*>& providers);

// The subscription header's spend part; nothing at all when money is hidden.
struct SpendSummary {
    bool setPricesOnly = false;      // only the "Set prices" button
    QString total;                   // "≈ $20 / mo" when not setPricesOnly
    bool showsEstimateButton = false;  // "estimated · set price" under the total
};
std::optional<SpendSummary> subscriptionSpendSummary(const std::vector<Provider>& ordered, bool hideMoney,
                                                     const std::string& displayCurrency);
// The first enabled subscription whose price is a catalogue estimate or unknown.
const Provider* firstProviderNeedingPrice(const std::vector<Provider>& ordered);

// Stale when both the clock and the other providers have moved on by more
// than three refresh intervals (at least 30 minutes) since its own reading.
bool isSubscriptionStale(const Provider& provider, const std::vector<Provider>& all, Date now,
                         double refreshIntervalMin);
double staleThreshold(double refreshIntervalMin);

// The first window note that reads "sample data" (trimmed, any case), trimmed.
std::optional<QString> sampleDataNote(const Provider& provider);
bool isSampleDataNote(const std::optional<std::string>& note);

// API accounts.
// The failure wording of a stored error text (ProviderFailure), as on Providers.
QString apiSpendErrorText(const std::string& error);
bool hasStoredApiKey(const Provider& provider, const std::map<std::string, bool>& presence);
QString apiKeyStatusText(const Provider& provider, const std::map<std::string, bool>& presence);
bool showsKeyButtons(const Provider& provider, const std::map<std::string, bool>& presence);
// The yellow notice: no account of the section has a figure or an error.
bool showsNoKeysNotice(const std::vector<const Provider*>& providers);

}  // namespace corvane::OverviewSpendTexts
