#include "shared/notifications/NotificationDispatcher.h"

#include "shared/model/Localization.h"
#include "shared/sync/SyncStatusMessage.h"

#include <QString>

#include <set>

namespace corvane::NotificationDispatcher {

// The expired sign-in check: one notice per episode of an expired sign-in.
// An episode ends when the sign-in works again or the provider goes; a read
// that failed on its way to being tried again (a refused session waiting
// for its retry, a network outage) neither ends one nor starts one. The
// episode is marked only once its notice is shown: one quiet hours held is
// posted again by the first check after them, while the sign-in still fails.

void checkExpiredSignIns(State& state, const std::vector<Provider>& providers, LegacyNotificationPoster& notifications) {
    if (isV2DeliveryEnabled(state)) return;  // the second-generation rules own this notice
    state.ensureLoaded();
    std::map<std::string, const Provider*> expired;
    std::set<std::string> retrying;
    for (const auto& provider : providers) {
        if (provider.hasExpiredSignIn()) expired.emplace(provider.slug, &provider);  // first name wins
        else if (provider.isRetrying()) retrying.insert(provider.slug);
    }
    std::erase_if(state.authEpisodes,
                  [&](const std::string& slug) { return !expired.contains(slug) && !retrying.contains(slug); });
    for (const auto& [slug, provider] : expired) {
        if (state.authEpisodes.contains(slug)) continue;
        const auto name = QString::fromStdString(provider->displayName);
        notifications.post(NotificationCategory::connectionExpired,
                           localized(provider->displayName + " sign-in expired", provider->displayName + ": sesja wygasła"),
                           SyncStatusMessage::providerAuthenticationExpired(name).userText().toStdString(), slug,
                           std::nullopt, false,
                           onceSettled(state, "connection_expired|" + slug, [slug = slug](State& s) {
                               s.authEpisodes.insert(slug);
                               s.saveResetTracking();
                           }, true));
    }
    state.saveResetTracking();
}

}  // namespace corvane::NotificationDispatcher
