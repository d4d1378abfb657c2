#pragma once
// Remote monthly plan prices, fetched once per interactive launch, validated,
// cached in the standard defaults for 30 days. Callers fall back to a tier's
// built-in price whenever a lookup answers nothing. Nothing here logs or
// reports errors: every failure leaves the previous state in place.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/qt/user_defaults.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

class PriceCatalogService {
public:
    static constexpr const char* userDefaultsKey = "corvane.pricing.remoteCatalog.v1";
    static constexpr double cacheMaxAge = 2'592'000;  // 30 days, in seconds
    static constexpr const char* catalogPath = "v1/pricing/catalog";
    // Built-in base address of the backend service.
    static constexpr const char* defaultBaseUrl = "https://relay.corvane.app/";
    // Honoured only with isolated test storage.
    static constexpr const char* testBaseUrlEnvironmentKey = "CORVANE_TEST_RELAY_BASE_URL";
    static constexpr const char* testCaFileEnvironmentKey = "CORVANE_TEST_CA_FILE";
    static constexpr long requestTimeoutMs = 6000;
    static constexpr std::size_t maximumBodyBytes = 1 << 20;

    struct CachedCatalog {
        std::int64_t version = 0;
        Date fetchedAt{};
        std::map<std::string, double> prices;  // by plan-tier raw value

        bool operator==(const CachedCatalog&) const = default;
        nlohmann::json toJson() const;
        static CachedCatalog fromJson(const nlohmann::json& value);  // throws DecodingError
    };

    // Why a fetched body was not accepted.
    enum class RejectReason { undecodable, currencyNotUSD, priceOutOfRange, emptyPrices };
    struct Validation {
        std::optional<CachedCatalog> catalog;  // fetchedAt left empty
        std::optional<RejectReason> reason;
    };

    enum class RefreshOutcome { stored, notHttps, transportError, badStatus, rejected, storeFailed };

    struct Options {
        std::string caFile;              // empty: the system's trust store
        std::function<Date()> clock;     // empty: the system clock
    };

    PriceCatalogService(platform::UserDefaults userDefaults, std::string catalogUrl, Options options = {});
    PriceCatalogService(const PriceCatalogService&) = delete;
    PriceCatalogService& operator=(const PriceCatalogService&) = delete;

    // Built on first use from the storage context's standard defaults.
    static PriceCatalogService& shared();
    // Base address (built-in, or the test override) joined with catalogPath.
    static std::string defaultCatalogUrl();

    const std::string& catalogUrl() const { return catalogUrl_; }

    // Blocks for at most the request timeout. The outcome is for tests and
    // diagnostics; callers of the shared instance ignore it.
    RefreshOutcome refresh();
    // Runs refresh() on the process's worker pool; the instance must outlive
    // it (the end of the process waits for the fetch or cuts it short).
    void refreshInBackground();

    std::optional<double> remotePrice(const std::string& tierRawValue);
    std::optional<CachedCatalog> currentCatalog();

    // The acceptance rules for a catalogue response body.
    static Validation validate(const std::string& body);
    // Every value finite and within 0…1000.
    static bool validatedPrices(const std::map<std::string, double>& prices);

private:
    std::optional<CachedCatalog> loadCachedCatalog() const;
    bool storeCatalog(const CachedCatalog& catalog);
    Date now() const;

    platform::UserDefaults userDefaults_;
    std::string catalogUrl_;
    Options options_;
    std::mutex memoLock_;
    std::optional<CachedCatalog> memoizedCatalog_;
    bool hasMemoizedCatalog_ = false;
};

}  // namespace corvane
