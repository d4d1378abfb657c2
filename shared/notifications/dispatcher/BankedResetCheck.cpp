/*
 * Compares the number of banked resets in each wallet with the number last remembered and posts a
 * notice when it has grown. `bankedResetObservations` picks the wallets out of the providers, and
 * `checkBankedResets` sorts each into unchanged, silently remembered or announced. The remembered
 * counts live in the state's storage, keyed by provider slug. Silent changes are gathered and
 * written at the end of the check, whereas an announced count is written by the callback handed
 * over with its notice.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/analytics/WindowForecast.h"
#include "shared/model/Localization.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

namespace corvane::NotificationDispatcher {

// The banked-reset check: a wallet that holds more banked resets than before.

using namespace detail;

std::vector<BankedResetObservation> bankedResetObservations(const std::vector<Provider>& providers) {
    std::vector<BankedResetObservation> out;
    for (const auto& provider : providers)
        if (provider.enabled && provider.kind == ProviderKind::subscription)
            out.push_back({provider.slug, provider.displayName, provider.quotaWallet});
    return out;
}

void checkBankedResets(State& state, const std::vector<BankedResetObservation>& observations, Date now,
                       LegacyNotificationPoster& notifications) {
    auto counts = state.loadBankedResetCounts();
    bool changed = false;
    for (const auto& observation : observations) {
        // A missing or negative count says nothing about the wallet, so the remembered number
        // stays as it is for the next usable reading.
        if (!observation.wallet || !observation.wallet->bankedResetCount || *observation.wallet->bankedResetCount < 0)
            continue;
        const auto count = *observation.wallet->bankedResetCount;
        const auto stored = counts.find(observation.slug);
        // Empty means never seen, which must stay distinct from a remembered 0: going from 0 to 2
        // is announced, a first sight of 2 is not.
        const std::optional<std::int64_t> previous =
            stored == counts.end() ? std::nullopt : std::optional<std::int64_t>(stored->second);
        if (previous == count) continue;
        // A first sight or a fall only sets a new baseline. After 3 drops to 1, a later 2 is
        // announced as +1.
        if (!previous || *previous >= count) {
            counts[observation.slug] = count;
            changed = true;
            continue;
        }
        std::optional<Date> newest;
        for (const auto& reset : observation.wallet->resets) {
            const auto status = lower(reset.status);
            // Resets that can no longer be used, or that have no expiry or one not later than now,
            // do not count. Among the rest the latest expiry is taken, and with none left the
            // notice carries no expiry sentence.
            if (status == "used" || status == "expired" || !reset.expiresAt || *reset.expiresAt <= now) continue;
            if (!newest || *reset.expiresAt > *newest) newest = reset.expiresAt;
        }
        // With 1 remembered and 3 in the wallet, the text says 3 with +2. The new count is
        // deliberately not put into `counts` here: as long as the callback has not run, the old
        // number stands and a later check finds the rise again.
        notifications.post(NotificationCategory::bankedResetGranted,
                           bankedResetTitle(WindowLabelTaxonomy::providerLabel(observation.providerName, observation.slug)),
                           bankedResetBody(count, count - *previous, newest, now), observation.slug,
                           std::nullopt, false,
                           // The count that was announced becomes the one seen once the notice is out.
                           onceSettled(state, "banked_reset_granted|" + observation.slug,
                                       [slug = observation.slug, count](State& s) {
                                           // The stored counts are read afresh and a single slug
                                           // is replaced, so numbers saved for other providers
                                           // since the check are kept.
                                           auto stored = s.loadBankedResetCounts();
                                           stored[slug] = count;
                                           s.saveBankedResetCounts(stored);
                                       },
                                       true));
    }
    if (changed) state.saveBankedResetCounts(counts);
}

std::string bankedResetTitle(const std::string& name) {
    return localized("Banked reset granted · " + name, "Nowy zbankowany reset · " + name);
}

std::string bankedResetBody(std::int64_t count, std::int64_t added, const std::optional<Date>& newestExpiry, Date now) {
    const auto c = std::to_string(count);
    const auto a = std::to_string(added);
    std::string english = "You now have " + c + (count == 1 ? " banked reset" : " banked resets") + " (+" + a +
                          "). Use one when a limit blocks you.";
    std::string polish = "Masz teraz " + c + " zbankowane resety (+" + a + "). Użyj, gdy limit Cię zablokuje.";
    if (newestExpiry) {
        const auto clock = WindowForecast::resetClockText(*newestExpiry, now, currentLocale(), currentZone());
        english += " The newest expires " + clock + ".";
        polish += " Nowy wygasa " + clock + ".";
    }
    return localized(english, polish);
}

}  // namespace corvane::NotificationDispatcher
