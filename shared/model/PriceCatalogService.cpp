/*
 * Fetches a price catalogue over HTTPS, checks it and keeps it both in the user defaults and in a
 * memo guarded by memoLock_. A refresh runs from request through validation and time stamp to
 * storage, and a failure before storage leaves the earlier catalogue untouched. Lookups never use
 * the network: they fill the memo from the defaults once, then check the catalogue's age on each
 * call. Calls may come from several threads, since the background refresh writes the memo that
 * lookups read.
 */
#include "shared/model/PriceCatalogService.h"

#include <cmath>
#include <cstdlib>

#include "platform/base/background_work.h"
#include "shared/model/HttpsGet.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

using nlohmann::json;
using namespace json_coding;

namespace {

// An unset variable and an empty one look the same to callers.
std::string envValue(const char* key) {
    const char* raw = std::getenv(key);
    return raw ? std::string(raw) : std::string();
}

bool isTestStorage() {
    return CorvaneStorageContext::current().mode() == CorvaneStorageContext::Mode::test;
}

// All or nothing: one value that is not a number throws, with a path such as "prices.claudePro",
// and no partial map is returned. Keys are not compared with the known tiers.
std::map<std::string, double> readPrices(const json& v, const char* key) {
    const json& prices = require(v, key);
    if (!prices.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected an object");
    std::map<std::string, double> out;
    for (auto it = prices.begin(); it != prices.end(); ++it)
        out[it.key()] = nested(std::string(key) + "." + it.key(), [&] { return asDouble(it.value(), nullptr); });
    return out;
}

}  // namespace

// --- CachedCatalog

json PriceCatalogService::CachedCatalog::toJson() const {
    json o = json::object();
    o["version"] = version;
    o["fetchedAt"] = isoDateString(fetchedAt);
    o["prices"] = prices;
    return o;
}

PriceCatalogService::CachedCatalog PriceCatalogService::CachedCatalog::fromJson(const json& v) {
    requireObject(v, "CachedCatalog");
    CachedCatalog c;
    c.version = requireInt64(v, "version");
    c.fetchedAt = requireDate(v, "fetchedAt");
    c.prices = readPrices(v, "prices");
    return c;
}

// --- service

PriceCatalogService::PriceCatalogService(platform::UserDefaults userDefaults, std::string catalogUrl, Options options)
    : userDefaults_(std::move(userDefaults)), catalogUrl_(std::move(catalogUrl)), options_(std::move(options)) {}

std::string PriceCatalogService::defaultCatalogUrl() {
    std::string base = defaultBaseUrl;
    // The environment is consulted only in test mode, so the variable has no effect on a normal
    // run.
    if (isTestStorage()) {
        auto overridden = envValue(testBaseUrlEnvironmentKey);
        if (!overridden.empty()) base = overridden;
    }
    if (base.empty() || base.back() != '/') base += '/';
    return base + catalogPath;
}

PriceCatalogService& PriceCatalogService::shared() {
    // Allocated once and never deleted, so the pointer captured by refreshInBackground() stays
    // valid even during program exit.
    static PriceCatalogService* instance = [] {
        const auto& context = CorvaneStorageContext::current();
        Options options;
        if (context.mode() == CorvaneStorageContext::Mode::test) options.caFile = envValue(testCaFileEnvironmentKey);
        return new PriceCatalogService(context.standardDefaults(), defaultCatalogUrl(), std::move(options));
    }();
    return *instance;
}

Date PriceCatalogService::now() const { return options_.clock ? options_.clock() : dateNow(); }

bool PriceCatalogService::validatedPrices(const std::map<std::string, double>& prices) {
    // The finite check is needed for NaN, which compares false with both bounds and would
    // otherwise pass. An empty map passes; validate() rejects that case separately.
    for (const auto& [key, price] : prices)
        if (!std::isfinite(price) || price < 0 || price > 1000) return false;
    return true;
}

PriceCatalogService::Validation PriceCatalogService::validate(const std::string& body) {
    Validation result;
    // With exceptions switched off, malformed text comes back as a discarded value, tested next.
    json v = json::parse(body, nullptr, false);
    if (v.is_discarded() || !v.is_object()) {
        result.reason = RejectReason::undecodable;
        return result;
    }
    CachedCatalog catalog;
    std::string currency;
    try {
        catalog.version = requireInt64(v, "version");
        requireString(v, "updatedAt");  // required, never interpreted
        currency = requireString(v, "currency");
        catalog.prices = readPrices(v, "prices");
    } catch (const DecodingError&) {
        result.reason = RejectReason::undecodable;
        return result;
    }
    // The first failing rule sets the reason, so an empty catalogue in another currency reports
    // currencyNotUSD. The catalogue is handed over only when every rule holds.
    if (currency != "USD")
        result.reason = RejectReason::currencyNotUSD;
    else if (!validatedPrices(catalog.prices))
        result.reason = RejectReason::priceOutOfRange;
    else if (catalog.prices.empty())
        result.reason = RejectReason::emptyPrices;
    else
        result.catalog = std::move(catalog);
    return result;
}

PriceCatalogService::RefreshOutcome PriceCatalogService::refresh() {
    if (catalogUrl_.rfind("https://", 0) != 0) return RefreshOutcome::notHttps;
    http::GetRequest request;
    request.url = catalogUrl_;
    request.headers = {"Accept: application/json"};
    request.timeoutMs = requestTimeoutMs;
    request.maximumBodyBytes = maximumBodyBytes;
    request.caFile = options_.caFile;
    auto response = http::get(request);
    if (!response.transportOk) return RefreshOutcome::transportError;
    if (response.status < 200 || response.status > 299) return RefreshOutcome::badStatus;
    auto validation = validate(response.body);
    if (!validation.catalog) return RefreshOutcome::rejected;
    // validate() leaves the time at its 1970 default, so without this stamp the catalogue would
    // count as expired at once.
    validation.catalog->fetchedAt = now();
    return storeCatalog(*validation.catalog) ? RefreshOutcome::stored : RefreshOutcome::storeFailed;
}

void PriceCatalogService::refreshInBackground() {
    platform::processWorkers().post("price catalogue fetch", [this] { refresh(); });
}

bool PriceCatalogService::storeCatalog(const CachedCatalog& catalog) {
    std::string encoded;
    try {
        // dump() throws on text that is not valid UTF-8; returning here leaves both the defaults
        // and the memo as they were.
        encoded = catalog.toJson().dump();
    } catch (const json::exception&) {
        return false;
    }
    auto status = userDefaults_.setData(QString::fromUtf8(userDefaultsKey), QByteArray::fromStdString(encoded));
    // Locked only after the defaults are written, so lookups do not wait for that write.
    std::lock_guard guard(memoLock_);
    // Even when the defaults could not be written, this process uses the new prices.
    memoizedCatalog_ = catalog;
    // Stops a later first lookup from replacing the new catalogue with whatever the defaults hold.
    hasMemoizedCatalog_ = true;
    return status == platform::DefaultsStatus::ok;
}

// Every failure gives nullopt. Age is not judged here but left to currentCatalog().
std::optional<PriceCatalogService::CachedCatalog> PriceCatalogService::loadCachedCatalog() const {
    auto data = userDefaults_.dataValue(QString::fromUtf8(userDefaultsKey));
    if (!data) return std::nullopt;
    json v = json::parse(data->toStdString(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    try {
        auto catalog = CachedCatalog::fromJson(v);
        // A damaged record must not bring prices the fetch would have refused.
        if (!validatedPrices(catalog.prices)) return std::nullopt;
        return catalog;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::optional<PriceCatalogService::CachedCatalog> PriceCatalogService::currentCatalog() {
    std::optional<CachedCatalog> copy;
    {
        std::lock_guard guard(memoLock_);
        if (!hasMemoizedCatalog_) {
            memoizedCatalog_ = loadCachedCatalog();
            // Set even when nothing was loaded, so a missing record is not read again on each
            // lookup.
            hasMemoizedCatalog_ = true;
        }
        copy = memoizedCatalog_;
    }
    if (!copy) return std::nullopt;
    double age = secondsSince1970(now()) - secondsSince1970(copy->fetchedAt);
    // Checked per call, so a memoized catalogue also expires while the process runs. At exactly
    // 2,592,000 seconds it is already too old.
    if (age < cacheMaxAge) return copy;
    return std::nullopt;
}

// Gives nullopt both without a fresh catalogue and when the catalogue lacks this tier, so callers
// need just one fallback.
std::optional<double> PriceCatalogService::remotePrice(const std::string& tierRawValue) {
    auto catalog = currentCatalog();
    if (!catalog) return std::nullopt;
    auto it = catalog->prices.find(tierRawValue);
    if (it == catalog->prices.end()) return std::nullopt;
    return it->second;
}

}  // namespace corvane
