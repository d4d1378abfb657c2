#include "app/refresh/RefreshServices.h"

#include <cmath>

#include "platform/qt/widgethost/widget_host.h"
#include "shared/analytics/WindowBurnRate.h"
#include "shared/analytics/WindowForecast.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/shell/BuildNumber.h"
#include "shared/shell/KeychainVault.h"

namespace corvane {

RefreshCoreCalls RefreshCoreCalls::bindings() {
    RefreshCoreCalls calls;
    calls.testApiKey = [](const std::string& s, const std::string& k) { return testApiKeyConnection(s, k); };
    calls.buildUsageTruth = [](const std::string& json, const std::string& content, const std::string& transport) {
        return buildUsageTruthV2FromLegacyStateJson(json, content, transport);
    };
    calls.cancelRequests = [] { cancelProviderRequests(); };
    return calls;
}

std::optional<std::string> KeychainSecretStore::read(const std::string& key) { return KeychainVault::read(key); }

void KeychainSecretStore::write(const std::string& key, const std::string& value) { KeychainVault::write(key, value); }

void KeychainSecretStore::askAgain() { KeychainVault::askAgain(); }

std::vector<WebViewCookie> WebCookieSourceNotAvailable::allCookies() {
    notice_.once();
    return {};
}

std::optional<RefreshTokenResult> ChatGptTokenRenewalNotAvailable::renew(const std::string&) {
    notice_.once();
    return std::nullopt;
}

void ConnectionAuditLogNotAvailable::record(const std::string&, const std::string&, const std::string&) {
    notice_.once();
}

void RefreshNotificationChecksNotAvailable::evaluateAfterRefresh(ProviderStore&, const std::map<std::string, double>&) {
    notice_.once();
}

void RefreshNotificationChecksNotAvailable::checkStaleData(std::optional<Date>, bool, Date, double) { notice_.once(); }

bool WidgetSnapshotPublisher::write(const SpendSnapshot& snapshot, SpendSnapshot::Write kind) {
    return SpendSnapshot::write(snapshot, kind);
}

bool WidgetSnapshotPublisher::reloadWidgetTimelines() { return platform::WidgetHost::reloadAllTimelines(); }

std::optional<WindowBurnRate::Sample> HourlyUsageReadings::spacedReading(const std::string& providerSlug,
                                                                         const std::string& label,
                                                                         const std::optional<std::string>& windowKey,
                                                                         std::optional<std::int64_t> limitWindowSeconds,
                                                                         Date now) {
    return WindowForecast::spacedReading(
        WindowBurnRate::samples(store_, providerSlug, label, windowKey, limitWindowSeconds, now), now);
}

std::optional<std::string> RefreshDependencies::defaultBundleShortVersion() {
#ifdef CORVANE_VERSION
    return std::string(CORVANE_VERSION);
#else
    return std::nullopt;
#endif
}

std::optional<std::string> RefreshDependencies::defaultBundleVersion() { return buildNumber(); }

}  // namespace corvane
