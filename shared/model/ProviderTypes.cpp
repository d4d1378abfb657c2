#include "shared/model/ProviderTypes.h"

namespace corvane {

using nlohmann::json;
using namespace json_coding;

// --- ProviderKind

std::vector<ProviderKind> provider_kind::allCases() { return {ProviderKind::subscription, ProviderKind::api}; }
std::string provider_kind::rawValue(ProviderKind k) { return k == ProviderKind::api ? "api" : "subscription"; }
std::optional<ProviderKind> provider_kind::fromRawValue(const std::string& t) {
    if (t == "subscription") return ProviderKind::subscription;
    if (t == "api") return ProviderKind::api;
    return std::nullopt;
}
ProviderKind provider_kind::fromJson(const json& v) { return decodeRawValue(v, "ProviderKind", fromRawValue); }
std::string provider_kind::label(ProviderKind k) { return k == ProviderKind::api ? "API" : "Subscription"; }
std::string provider_kind::lowercasedLabel(ProviderKind k) { return k == ProviderKind::api ? "API" : "subscription"; }
std::string provider_kind::icon(ProviderKind k) { return k == ProviderKind::api ? "network" : "creditcard"; }

// --- MonthlyPriceSource

std::vector<MonthlyPriceSource> monthly_price_source::allCases() {
    return {MonthlyPriceSource::fetched, MonthlyPriceSource::catalogEstimate, MonthlyPriceSource::unknown,
            MonthlyPriceSource::userConfirmed};
}
std::string monthly_price_source::rawValue(MonthlyPriceSource s) {
    switch (s) {
        case MonthlyPriceSource::fetched: return "fetched";
        case MonthlyPriceSource::catalogEstimate: return "catalogEstimate";
        case MonthlyPriceSource::userConfirmed: return "userConfirmed";
        case MonthlyPriceSource::unknown: break;
    }
    return "unknown";
}
std::optional<MonthlyPriceSource> monthly_price_source::fromRawValue(const std::string& t) {
    return caseForRawValue(allCases(), rawValue, t);
}
MonthlyPriceSource monthly_price_source::fromJson(const json& v) {
    return decodeRawValue(v, "MonthlyPriceSource", fromRawValue);
}

// --- PrivacyMode

PrivacyMode PrivacyMode::migrated(bool legacy) { return PrivacyMode{legacy, legacy, legacy, false, false}; }

json PrivacyMode::toJson() const {
    return json{{"hideOnMenuBar", hideOnMenuBar},
                {"hideOnWidget", hideOnWidget},
                {"hideInOverview", hideInOverview},
                {"hideCosts", hideCosts},
                {"hideBudget", hideBudget}};
}

PrivacyMode PrivacyMode::fromJson(const json& v) {
    requireObject(v, "PrivacyMode");
    PrivacyMode m;
    m.hideOnMenuBar = optBool(v, "hideOnMenuBar").value_or(false);
    m.hideOnWidget = optBool(v, "hideOnWidget").value_or(false);
    m.hideInOverview = optBool(v, "hideInOverview").value_or(false);
    m.hideCosts = optBool(v, "hideCosts").value_or(false);
    m.hideBudget = optBool(v, "hideBudget").value_or(false);
    return m;
}

std::size_t PrivacyMode::hash() const {
    return std::size_t(hideOnMenuBar) | std::size_t(hideOnWidget) << 1 | std::size_t(hideInOverview) << 2 |
           std::size_t(hideCosts) << 3 | std::size_t(hideBudget) << 4;
}

// --- ProviderBetaReason

std::vector<ProviderBetaReason> provider_beta_reason::allCases() {
    return {ProviderBetaReason::noPaidPlan, ProviderBetaReason::noUsageEndpoint,
            ProviderBetaReason::experimentalEndpoint, ProviderBetaReason::unverifiedRecentAddition,
            ProviderBetaReason::noConnectorYet};
}
std::string provider_beta_reason::rawValue(ProviderBetaReason r) {
    switch (r) {
        case ProviderBetaReason::noPaidPlan: return "no_paid_plan";
        case ProviderBetaReason::noUsageEndpoint: return "no_usage_endpoint";
        case ProviderBetaReason::experimentalEndpoint: return "experimental_endpoint";
        case ProviderBetaReason::unverifiedRecentAddition: return "unverified_recent_addition";
        case ProviderBetaReason::noConnectorYet: break;
    }
    return "no_connector_yet";
}
std::optional<ProviderBetaReason> provider_beta_reason::fromRawValue(const std::string& t) {
    return caseForRawValue(allCases(), rawValue, t);
}
ProviderBetaReason provider_beta_reason::fromJson(const json& v) {
    return decodeRawValue(v, "ProviderBetaReason", fromRawValue);
}
std::string provider_beta_reason::label(ProviderBetaReason r) {
    switch (r) {
        case ProviderBetaReason::noPaidPlan: return "Not tested without paid plan";
        case ProviderBetaReason::noUsageEndpoint: return "No public usage endpoint";
        case ProviderBetaReason::experimentalEndpoint: return "Endpoint may change";
        case ProviderBetaReason::unverifiedRecentAddition: return "Recently added — needs tester feedback";
        case ProviderBetaReason::noConnectorYet: break;
    }
    return "Connector coming soon";
}
std::string provider_beta_reason::helpText(ProviderBetaReason r) {
    switch (r) {
        case ProviderBetaReason::noPaidPlan:
            return "Corvane's author couldn't sign up for this provider's paid plan during development, so the cookie "
                   "capture and usage rendering haven't been exercised against a real account. If something looks "
                   "off, your report is genuinely helpful.";
        case ProviderBetaReason::noUsageEndpoint:
            return "This provider doesn't publish a usage endpoint we can call. Corvane captures the session cookie "
                   "but currently shows only the fixed monthly fee. If you've found an endpoint (e.g. via the "
                   "in-browser DevTools network tab), please share the path.";
        case ProviderBetaReason::experimentalEndpoint:
            return "The usage endpoint behind this provider is undocumented and may change without notice. Reports "
                   "of regressions help track when the upstream API drifts.";
        case ProviderBetaReason::unverifiedRecentAddition:
            return "This provider was added in a recent release. Real-world reports help us confirm the cookie names "
                   "+ endpoint shape are still accurate.";
        case ProviderBetaReason::noConnectorYet: break;
    }
    return "Corvane lists this provider so you can see what is on the roadmap, but this build does not ship its "
           "local connector yet. Once it lands, pin Corvane 0.8 for this provider.";
}

// --- QuotaWalletReset

std::string QuotaWalletReset::id() const {
    return resetType + ":" + status + ":" + (grantedAt ? isoDateString(*grantedAt) : std::string("unknown"));
}

json QuotaWalletReset::toJson() const {
    json o = json::object();
    o["resetType"] = resetType;
    o["status"] = status;
    o["origin"] = origin;
    putOptDate(o, "grantedAt", grantedAt);
    putOptDate(o, "expiresAt", expiresAt);
    putOpt(o, "title", title);
    putOpt(o, "detail", detail);
    return o;
}

QuotaWalletReset QuotaWalletReset::fromJson(const json& v) {
    requireObject(v, "QuotaWalletReset");
    QuotaWalletReset r;
    r.resetType = requireString(v, "resetType");
    r.status = requireString(v, "status");
    r.origin = requireString(v, "origin");
    r.grantedAt = optDate(v, "grantedAt");
    r.expiresAt = optDate(v, "expiresAt");
    r.title = optString(v, "title");
    r.detail = optString(v, "detail");
    return r;
}

std::size_t QuotaWalletReset::hash() const {
    std::size_t h = hashOf(resetType);
    hashCombine(h, hashOf(status));
    hashCombine(h, hashOf(origin));
    hashCombine(h, hashOfOpt(grantedAt));
    hashCombine(h, hashOfOpt(expiresAt));
    hashCombine(h, hashOfOpt(title));
    hashCombine(h, hashOfOpt(detail));
    return h;
}

// --- QuotaWalletState

json QuotaWalletState::toJson() const {
    json o = json::object();
    putOpt(o, "bankedResetCount", bankedResetCount);
    o["resetDetailsKnown"] = resetDetailsKnown;
    json list = json::array();
    for (const auto& r : resets) list.push_back(r.toJson());
    o["resets"] = std::move(list);
    putOpt(o, "creditsBalance", creditsBalance);
    putOpt(o, "creditsUnlimited", creditsUnlimited);
    o["refreshedAt"] = isoDateString(refreshedAt);
    o["source"] = source;
    return o;
}

QuotaWalletState QuotaWalletState::fromJson(const json& v) {
    requireObject(v, "QuotaWalletState");
    QuotaWalletState w;
    w.bankedResetCount = optInt64(v, "bankedResetCount");
    w.resetDetailsKnown = requireBool(v, "resetDetailsKnown");
    w.resets = decodeArray(require(v, "resets"), "resets", [](const json& r) { return QuotaWalletReset::fromJson(r); });
    w.creditsBalance = optString(v, "creditsBalance");
    if (!w.creditsBalance) w.creditsBalance = optString(v, "creditBalanceUSD");
    w.creditsUnlimited = optBool(v, "creditsUnlimited");
    w.refreshedAt = requireDate(v, "refreshedAt");
    w.source = requireString(v, "source");
    return w;
}

std::size_t QuotaWalletState::hash() const {
    std::size_t h = hashOfOpt(bankedResetCount);
    hashCombine(h, std::size_t(resetDetailsKnown));
    for (const auto& r : resets) hashCombine(h, r.hash());
    hashCombine(h, hashOfOpt(creditsBalance));
    hashCombine(h, creditsUnlimited ? 2 + std::size_t(*creditsUnlimited) : 0);
    hashCombine(h, hashOf(refreshedAt));
    hashCombine(h, hashOf(source));
    return h;
}

}  // namespace corvane
