/*
 * Derives what the Overview's spend and API key areas show from provider data: feeds, totals,
 * stale and sample markers, key status and notices. The functions keep no state, so each answer
 * depends on the arguments and the helpers they call. The key functions share hasStoredApiKey,
 * which keeps the status text and the buttons in agreement about whether a key exists.
 */
#include "shared/overview/OverviewSpendTexts.h"

#include <algorithm>
#include <set>

#include "shared/model/CurrencyFX.h"
#include "shared/model/ProviderFailure.h"
#include "shared/overview/OverviewTranslation.h"
#include "shared/store/ProviderStore.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane::OverviewSpendTexts {

namespace {
using detail::trOverview;

// The unsigned char parameter matters: tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isPriceToConfirm(const Provider& p) {
    return p.enabled && p.kind == ProviderKind::subscription &&
           (p.monthlyPriceSource == MonthlyPriceSource::catalogEstimate ||
            p.monthlyPriceSource == MonthlyPriceSource::unknown);
}
}  // namespace

// Collecting raw names in a set removes duplicates and sorts them, so two providers sharing a feed
// give one entry and the result does not depend on provider order.
std::vector<ProviderStatusFeed> statusFeeds(const std::vector<const Provider*>& providers) {
    std::set<std::string> raw;
    for (const Provider* p : providers)
        if (const auto feed = ProviderStatusService::feedForProviderSlug(lower(p->slug)))
            raw.insert(provider_status::rawValue(*feed));
    std::vector<ProviderStatusFeed> feeds;
    for (const auto& r : raw)
        if (const auto feed = provider_status::feedFromRawValue(r)) feeds.push_back(*feed);
    return feeds;
}

// No value means that money is hidden. With no positive total and an unconfirmed price, only the
// prompt to set prices is returned, because a zero would look like a real sum. A zero total with
// confirmed prices is still shown.
std::optional<SpendSummary> subscriptionSpendSummary(const std::vector<Provider>& ordered, bool hideMoney,
                                                     const std::string& displayCurrency) {
    if (hideMoney) return std::nullopt;
    const double total = ProviderStore::subscriptionMonthlySpend(ordered, displayCurrency);
    const bool unconfirmed = ProviderStore::hasUnknownSubscriptionPrice(ordered);
    SpendSummary s;
    if (total <= 0 && unconfirmed) {
        s.setPricesOnly = true;
        return s;
    }
    s.total = (ProviderStore::subscriptionSpendIsEstimated(ordered) ? QStringLiteral("\u2248 ") : QString()) +
              QString::fromStdString(CurrencyFX::format(total, displayCurrency, 0)) + trOverview(" / mo");
    s.showsEstimateButton = unconfirmed;
    return s;
}

// The pointer refers into the given vector, so that vector must outlive it and must not be a
// temporary.
const Provider* firstProviderNeedingPrice(const std::vector<Provider>& ordered) {
    for (const auto& p : ordered)
        if (isPriceToConfirm(p)) return &p;
    return nullptr;
}

// Three refresh intervals in seconds, but at least half an hour: 5 minutes gives 900 and is raised
// to 1800, 15 minutes gives 2700. A negative interval counts as zero.
double staleThreshold(double refreshIntervalMin) { return std::max(std::max(refreshIntervalMin, 0.0) * 60 * 3, 1800.0); }

bool isSubscriptionStale(const Provider& provider, const std::vector<Provider>& all, Date now,
                         double refreshIntervalMin) {
    if (provider.kind != ProviderKind::subscription) return false;
    const auto own = SnapshotFreshness::contentReadAt(provider.slug, all);
    const auto newest = SnapshotFreshness::latestContentReadAt(all);
    // Without both times there is nothing to compare, and the provider holding the newest read is
    // never stale.
    if (!own || !newest || *own >= *newest) return false;
    const auto seconds = [](Date later, Date earlier) {
        return std::chrono::duration<double>(later - earlier).count();
    };
    const double t = staleThreshold(refreshIntervalMin);
    // Both gaps must exceed the threshold. At 2700 seconds, a read 3600 seconds old is stale if
    // the newest is 600 seconds old, a gap of 3000. If all reads stopped together, none is marked.
    return seconds(now, *own) > t && seconds(*newest, *own) > t;
}

bool isSampleDataNote(const std::optional<std::string>& note) {
    return note && QString::fromStdString(*note).trimmed().toLower() == QStringLiteral("sample data");
}

std::optional<QString> sampleDataNote(const Provider& provider) {
    for (const auto& cap : provider.multiWindowLimits()) {
        const auto state = provider.windowStates.find(cap.label);
        // A note on the window's state replaces the cap's note entirely, so a state with some
        // other note keeps the cap's sample note from matching.
        const auto& note = state != provider.windowStates.end() && state->second.sourceNote ? state->second.sourceNote
                                                                                             : cap.note;
        if (isSampleDataNote(note)) return QString::fromStdString(*note).trimmed();
    }
    return std::nullopt;
}

QString apiSpendErrorText(const std::string& error) { return ProviderFailure::of(error).text(); }

bool hasStoredApiKey(const Provider& provider, const std::map<std::string, bool>& presence) {
    // Without a slot of its own a provider has no stored key, even if the shared entry checked
    // below is present.
    if (!provider.vaultKey) return false;
    if (const auto it = presence.find(*provider.vaultKey); it != presence.end() && it->second) return true;
    // This slug also accepts a second entry name, reached when its own slot is missing from the
    // map or marked false.
    if (provider.slug == "openai-api")
        if (const auto it = presence.find("openai_api_key"); it != presence.end()) return it->second;
    return false;
}

QString apiKeyStatusText(const Provider& provider, const std::map<std::string, bool>& presence) {
    // Comes first because a stored key makes no difference while the provider has no connector.
    if (provider.betaReason == ProviderBetaReason::noConnectorYet)
        return trOverview("Connector coming soon \u2014 no usage data in this build.");
    if (!provider.vaultKey) return trOverview("Provider has no keyring slot defined.");
    if (hasStoredApiKey(provider, presence)) return trOverview("API key in the keyring. Press Refresh to update.");
    return trOverview("No API key stored \u2014 open Providers, pick this row and choose Sign in or Paste key.");
}

// Offers the buttons only where a key can be used and saved and is not there yet: an API provider
// with a connector and a slot.
bool showsKeyButtons(const Provider& provider, const std::map<std::string, bool>& presence) {
    return provider.kind == ProviderKind::api && provider.betaReason != ProviderBetaReason::noConnectorYet &&
           provider.vaultKey && !hasStoredApiKey(provider, presence);
}

// An error counts as much as a spend figure, since either shows that a provider has something to
// report. An empty list gives true.
bool showsNoKeysNotice(const std::vector<const Provider*>& providers) {
    return std::none_of(providers.begin(), providers.end(),
                        [](const Provider* p) { return p->apiSpendMTD || p->apiSpendError; });
}

}  // namespace corvane::OverviewSpendTexts
