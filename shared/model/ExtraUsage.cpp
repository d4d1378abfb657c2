/*
 * Holds the extra-usage record with its JSON form, and sorts failed usage reads into "reconnect"
 * or "retrying". The constructor and fromJson both replace non-finite amounts and normalise the
 * currency code, so either way in gives the same kind of state. The fields are public and can be
 * changed afterwards, so toJson checks the amounts again. The policy keeps no state: its verdict
 * comes from the error kind and the message text alone.
 */
#include "shared/model/ExtraUsage.h"

#include <cmath>

#include "shared/model/CurrencyFX.h"
#include "shared/model/Localization.h"
#include "shared/model/UsageTypes.h"

namespace corvane {

using nlohmann::json;
using namespace json_coding;

namespace {
// An infinite or NaN cap becomes no cap at all rather than a cap of 0.
std::optional<double> finiteOrNone(std::optional<double> v) {
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact.
std::string asciiLowered(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}
}  // namespace

ExtraUsageState::ExtraUsageState(const ExtraUsageState&) = default;
ExtraUsageState::ExtraUsageState(ExtraUsageState&&) noexcept = default;
ExtraUsageState& ExtraUsageState::operator=(const ExtraUsageState&) = default;
ExtraUsageState& ExtraUsageState::operator=(ExtraUsageState&&) noexcept = default;
ExtraUsageState::~ExtraUsageState() = default;
bool ExtraUsageState::operator==(const ExtraUsageState&) const = default;

// `extraCurrency` wins over `currency_` whenever it is given, even if blank, which then normalises
// to "USD".
ExtraUsageState::ExtraUsageState(bool enabled_, std::optional<double> monthCap, double spent, Date lastUpdated,
                                 std::optional<std::string> note, const std::string& currency_,
                                 const std::optional<std::string>& extraCurrency)
    : enabled(enabled_),
      monthCapUSD(finiteOrNone(monthCap)),
      spentMonthToDateUSD(finiteOrZero(spent)),
      lastUpdatedAt(lastUpdated),
      sourceNote(std::move(note)),
      extraUsageCurrency(CurrencyFX::normalizedCurrency(extraCurrency ? *extraCurrency : currency_)) {}

void ExtraUsageState::setCurrency(const std::string& code) { extraUsageCurrency = CurrencyFX::normalizedCurrency(code); }

std::string ExtraUsageState::currencySymbol() const {
    // Upper-cased again because the public field can be set without going through setCurrency.
    auto code = QString::fromStdString(extraUsageCurrency).toUpper().toStdString();
    if (code == "EUR") return "€";
    if (code == "GBP") return "£";
    if (code == "PLN") return "PLN";
    return "$";
}

json ExtraUsageState::toJson() const {
    json o = json::object();
    o["enabled"] = enabled;
    // JSON has no form for infinity or NaN. A missing cap leaves the key out, and fromJson reads
    // that back as no cap.
    if (monthCapUSD && std::isfinite(*monthCapUSD)) o["monthCapUSD"] = *monthCapUSD;
    o["spentMonthToDateUSD"] = finiteOrZero(spentMonthToDateUSD);
    // Written in whole seconds, so milliseconds do not survive a round trip.
    o["lastUpdatedAt"] = isoDateString(lastUpdatedAt);
    putOpt(o, "sourceNote", sourceNote);
    o["extraUsageCurrency"] = extraUsageCurrency;
    return o;
}

ExtraUsageState ExtraUsageState::fromJson(const json& v) {
    requireObject(v, "ExtraUsageState");
    ExtraUsageState s;
    // A missing or null key gives its default, but a value of the wrong type throws DecodingError.
    s.enabled = optBool(v, "enabled").value_or(false);
    s.monthCapUSD = finiteOrNone(optDouble(v, "monthCapUSD"));
    s.spentMonthToDateUSD = finiteOrZero(optDouble(v, "spentMonthToDateUSD").value_or(0));
    s.lastUpdatedAt = optDate(v, "lastUpdatedAt").value_or(distantPast());
    s.sourceNote = optString(v, "sourceNote");
    auto code = optString(v, "extraUsageCurrency");
    auto legacy = optString(v, "currency");  // read for its type even when unused
    // The older key counts only when "extraUsageCurrency" is missing or null.
    if (!code) code = legacy;
    s.extraUsageCurrency = CurrencyFX::normalizedCurrency(code.value_or("USD"));
    return s;
}

std::size_t ExtraUsageState::hash() const {
    // Covers the same fields as operator==; a field added to the struct belongs here too.
    std::size_t h = std::size_t(enabled);
    hashCombine(h, hashOfOpt(monthCapUSD));
    hashCombine(h, hashOf(spentMonthToDateUSD));
    hashCombine(h, hashOf(lastUpdatedAt));
    hashCombine(h, hashOfOpt(sourceNote));
    hashCombine(h, hashOf(extraUsageCurrency));
    return h;
}

std::size_t SubscriptionConnectorIssue::hash() const {
    std::size_t h = std::size_t(state);
    hashCombine(h, hashOf(title));
    hashCombine(h, hashOf(badge));
    hashCombine(h, std::size_t(gaugeShouldBeUnknown));
    hashCombine(h, hashOf(message));
    return h;
}

SubscriptionConnectorIssue SubscriptionConnectorIssuePolicy::issue(const std::string& /*providerName*/,
                                                                   const std::optional<std::string>& errorKind,
                                                                   const std::string& message) {
    bool reconnect = false;
    if (errorKind) {
        auto kind = asciiLowered(*errorKind);
        // These two kinds settle the verdict without the message, unless it mentions a bot check.
        reconnect = kind == "auth" || kind == "empty_payload";
    }
    const auto lowered = asciiLowered(message);
    // A bot check passes by itself; signing in again cannot help.
    const bool botCheck = lowered.find("bot check") != std::string::npos;
    // Overrides even kind "auth". It also keeps "Cloudflare bot check" from matching "cloudflare"
    // below.
    if (botCheck) reconnect = false;
    if (!reconnect && !botCheck) {
        // Searched in the lowered message, so each needle must be lower case: "HTTP 403" is found
        // as "http 403".
        for (const char* needle : {"reconnect", "expired", "unauthorized", "http 403", "cloudflare", "no usage data"}) {
            if (lowered.find(needle) != std::string::npos) {
                reconnect = true;
                break;
            }
        }
    }
    SubscriptionConnectorIssue result;
    if (reconnect) {
        result.state = SubscriptionConnectorIssueState::needsReconnect;
        result.title = localized("Connector stopped working", "Łącznik przestał działać");
        result.badge = localized("Reconnect", "Połącz ponownie");
    } else {
        result.state = SubscriptionConnectorIssueState::retrying;
        result.title = localized("Usage temporarily unavailable", "Użycie chwilowo niedostępne");
        result.badge = localized("Retrying", "Ponawianie");
    }
    // Set for both verdicts: after a failed read neither one has a usage figure to show.
    result.gaugeShouldBeUnknown = true;
    // The message keeps its original letter case; the lowered copy served only for matching.
    result.message = message;
    return result;
}

}  // namespace corvane
