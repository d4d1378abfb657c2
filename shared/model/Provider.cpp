/*
 * Builds, loads, saves and updates one provider record, and works out its price and its usage
 * windows. The constructor and fromJson both fill in missing price data and end in
 * normalizeSubscriptionPrice, which keeps a subscription's amount and its source in agreement. The
 * tier setters then read monthlyPriceSource to decide whether a stored price may be replaced.
 * Window limits are derived from windowStates, planTier and usageLimit, and the results sit in one
 * process-wide cache behind a mutex. That cache compares whole records, so a change to a public
 * field is noticed on the next lookup.
 */
#include "shared/model/Provider.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "shared/model/CurrencyFX.h"

namespace corvane {

using nlohmann::json;
using namespace json_coding;

namespace {

constexpr const char* kChatGPTSlug = "chatgpt-subscription";
constexpr const char* kLegacyChatGPTName = "ChatGPT Subscription";

// A non-finite amount would poison every later save of the state file.
std::optional<double> finiteAmountOrNone(std::optional<double> v) {
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Both the slug and the old name must match, so a name the person chose for this provider is left
// alone. The replacement is the name the catalogue row uses.
std::string normalizedDisplayName(const std::string& slug, const std::string& name) {
    return (slug == kChatGPTSlug && name == kLegacyChatGPTName) ? std::string("OpenAI") : name;
}

// Callers treat a result of 0 as "no known price" for the tier and fall back to the unknown
// source.
double tierPrice(SubscriptionPlanTier tier) { return plan_tier::resolvedMonthlyPriceUSD(tier); }

// NaN is tested first because std::clamp would hand it straight back. Otherwise 1.7 becomes 1 and
// -0.2 becomes 0.
double clamp01(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

Provider::Provider(const Provider&) = default;
Provider::Provider(Provider&&) noexcept = default;
Provider& Provider::operator=(const Provider&) = default;
Provider& Provider::operator=(Provider&&) noexcept = default;
Provider::~Provider() = default;
// Compares each member, the id included, which is what the limits cache relies on to spot a
// changed record. A NaN amount would make a record unequal to itself and defeat that cache, one
// more reason to keep amounts finite.
bool Provider::operator==(const Provider&) const = default;

// Order matters here: the price source is settled first, the amount is then chosen from it, and
// the final normalising step needs both.
Provider::Provider(ProviderInit in) : id_(in.id) {
    kind = in.kind;
    slug = std::move(in.slug);
    // Reads the member slug, since in.slug has just been moved from.
    displayName = normalizedDisplayName(slug, in.displayName);

    // A tier picked by hand beats the given one, and it also drives the price, note and limit
    // fallbacks below.
    std::optional<SubscriptionPlanTier> effectiveTier = in.manualPlanTierOverride ? in.manualPlanTierOverride : in.planTier;
    planTier = effectiveTier;
    manualPlanTierOverride = in.manualPlanTierOverride;

    // Filtered before the source is inferred, so a NaN price counts as no price at all.
    auto givenPrice = finiteAmountOrNone(in.monthlyPriceUSD);
    // A source that was passed in is taken as it is. Otherwise the first matching case decides: an
    // API account is unknown, a priced manual tier is userConfirmed, a given price above 0 is a
    // catalogue estimate, and last comes the tier's own price. A plain subscription given 20
    // becomes catalogEstimate; given 0 it becomes unknown.
    if (in.monthlyPriceSource) {
        monthlyPriceSource = *in.monthlyPriceSource;
    } else if (kind == ProviderKind::api) {
        monthlyPriceSource = MonthlyPriceSource::unknown;
    } else if (in.manualPlanTierOverride) {
        monthlyPriceSource = tierPrice(*in.manualPlanTierOverride) > 0 ? MonthlyPriceSource::userConfirmed
                                                                      : MonthlyPriceSource::unknown;
    } else if (givenPrice) {
        monthlyPriceSource = *givenPrice > 0 ? MonthlyPriceSource::catalogEstimate : MonthlyPriceSource::unknown;
    } else {
        monthlyPriceSource = (effectiveTier && tierPrice(*effectiveTier) > 0) ? MonthlyPriceSource::catalogEstimate
                                                                              : MonthlyPriceSource::unknown;
    }

    // An API account keeps its amount even when there is none. For a subscription an unknown
    // source forces 0 whatever amount was given; a known source prefers the given amount and then
    // the tier's price.
    if (kind == ProviderKind::api) {
        monthlyPriceUSD = givenPrice;
    } else if (monthlyPriceSource == MonthlyPriceSource::unknown) {
        monthlyPriceUSD = 0.0;
    } else if (givenPrice) {
        monthlyPriceUSD = givenPrice;
    } else {
        monthlyPriceUSD = effectiveTier ? tierPrice(*effectiveTier) : 0.0;
    }

    priceCurrency = CurrencyFX::normalizedCurrency(in.priceCurrency);

    note = in.note;
    // The tier only fills gaps: a note or limit that was passed in stays.
    if (!note && effectiveTier) note = plan_tier::planNote(*effectiveTier);

    usageLimit = in.usageLimit;
    if (!usageLimit && effectiveTier) {
        // Only the tier's first cap becomes the fixed limit; the others are still found through
        // plan_tier::limits when window limits are computed. The empty check is needed because
        // front() on an empty list is undefined.
        const auto& caps = plan_tier::limits(*effectiveTier);
        if (!caps.empty())
            usageLimit = UsageLimit{caps.front().kind, caps.front().limit, caps.front().windowHours, caps.front().note};
    }

    vaultKey = std::move(in.vaultKey);
    enabled = in.enabled;
    brandHex = std::move(in.brandHex);
    marketingUrl = std::move(in.marketingUrl);
    costPerMillionInputUSD = finiteAmountOrNone(in.costPerMillionInputUSD);
    costPerMillionOutputUSD = finiteAmountOrNone(in.costPerMillionOutputUSD);
    usageState = std::move(in.usageState);
    windowStates = std::move(in.windowStates);
    extraUsage = std::move(in.extraUsage);
    quotaWallet = std::move(in.quotaWallet);
    apiSpendMTD = finiteAmountOrNone(in.apiSpendMTD);
    apiSpendFetchedAt = in.apiSpendFetchedAt;
    apiSpendError = std::move(in.apiSpendError);
    claudeAiUsageError = std::move(in.claudeAiUsageError);
    chatgptUsageError = std::move(in.chatgptUsageError);
    isBeta = in.isBeta;
    betaReason = in.betaReason;
    catalogueOffer = in.catalogueOffer;

    // Catches pairs that the steps above let through, such as an explicit catalogEstimate source
    // with an amount of 0, which ends as unknown.
    normalizeSubscriptionPrice();
}

void Provider::takeUp() {
    // Without this return, a provider the person had switched off would be switched on again.
    if (!catalogueOffer) return;
    catalogueOffer = false;
    enabled = true;
}

// Afterwards a subscription has either an amount above 0 with a known source, or exactly 0 with
// the unknown source. Running it twice changes nothing more. API accounts are skipped because
// their amount may be absent.
void Provider::normalizeSubscriptionPrice() {
    if (kind == ProviderKind::api) return;
    if (monthlyPriceSource == MonthlyPriceSource::unknown) {
        // Discards a leftover amount, so a price of 20 with an unknown source becomes 0.
        monthlyPriceUSD = 0.0;
    } else if (!monthlyPriceUSD || !(*monthlyPriceUSD > 0)) {
        monthlyPriceUSD = 0.0;
        monthlyPriceSource = MonthlyPriceSource::unknown;
    }
}

// --- coding

Provider Provider::fromJson(const json& v) {
    // Only id, kind, displayName and slug are required. The other keys may be missing and then get
    // a default or stay empty, which lets records written before a field existed still load.
    requireObject(v, "Provider");
    Provider p;
    p.id_ = uuidFromJson(require(v, "id"), "id");
    p.kind = nested("kind", [&] { return provider_kind::fromJson(require(v, "kind")); });
    auto name = requireString(v, "displayName");
    p.slug = requireString(v, "slug");
    // Renames on load, so a record stored under the old name shows the new one without a separate
    // migration step.
    p.displayName = normalizedDisplayName(p.slug, name);

    p.monthlyPriceUSD = finiteAmountOrNone(optDouble(v, "monthlyPriceUSD"));
    p.priceCurrency = CurrencyFX::normalizedCurrency(optString(v, "priceCurrency").value_or("USD"));

    // Remembered because the manual tier block further down may set a source only when the record
    // did not store one itself.
    bool sourceKeyPresent = has(v, "monthlyPriceSource");
    if (sourceKeyPresent) {
        p.monthlyPriceSource =
            nested("monthlyPriceSource", [&] { return monthly_price_source::fromJson(v.at("monthlyPriceSource")); });
    } else if (p.kind == ProviderKind::api) {
        p.monthlyPriceSource = MonthlyPriceSource::unknown;
    } else {
        // Same inference as in the constructor: without a stored source, a subscription's positive
        // amount counts as a catalogue estimate.
        p.monthlyPriceSource = (p.monthlyPriceUSD && *p.monthlyPriceUSD > 0) ? MonthlyPriceSource::catalogEstimate
                                                                            : MonthlyPriceSource::unknown;
    }

    p.vaultKey = optString(v, "vaultKey");
    // A record without this key counts as switched on, while a missing catalogueOffer further down
    // means false. Together they keep such a record in use.
    p.enabled = optBool(v, "enabled").value_or(true);
    p.note = optString(v, "note");
    p.brandHex = optString(v, "brandHex");
    p.marketingUrl = optString(v, "marketingUrl");
    p.costPerMillionInputUSD = finiteAmountOrNone(optDouble(v, "costPerMillionInputUSD"));
    p.costPerMillionOutputUSD = finiteAmountOrNone(optDouble(v, "costPerMillionOutputUSD"));
    if (has(v, "usageLimit")) p.usageLimit = nested("usageLimit", [&] { return UsageLimit::fromJson(v.at("usageLimit")); });
    if (has(v, "usageState")) p.usageState = nested("usageState", [&] { return UsageState::fromJson(v.at("usageState")); });
    if (has(v, "planTier")) p.planTier = nested("planTier", [&] { return plan_tier::fromJson(v.at("planTier")); });

    // The override replaces the stored planTier as well, and sets the amount from the tier unless
    // the person confirmed a price. With no stored source, an amount of 20 and a tier priced at
    // 200, the result is 200 and userConfirmed. With a stored source of unknown the source stays,
    // so for a subscription the normalising call at the end puts the amount back to 0.
    if (has(v, "manualPlanTierOverride")) {
        auto tier = nested("manualPlanTierOverride", [&] { return plan_tier::fromJson(v.at("manualPlanTierOverride")); });
        p.manualPlanTierOverride = tier;
        p.planTier = tier;
        if (p.monthlyPriceSource != MonthlyPriceSource::userConfirmed) {
            double price = tierPrice(tier);
            if (price > 0) {
                p.monthlyPriceUSD = price;
                if (!sourceKeyPresent) p.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
            } else {
                p.monthlyPriceUSD = 0.0;
                if (!sourceKeyPresent) p.monthlyPriceSource = MonthlyPriceSource::unknown;
            }
        }
    }

    if (has(v, "windowStates")) {
        const json& windows = v.at("windowStates");
        // Checked by hand because iterating over an array or a scalar would not give usable window
        // keys. A missing key is fine and leaves the map empty.
        if (!windows.is_object())
            throw DecodingError(DecodingError::Kind::typeMismatch, "windowStates", "Expected an object");
        for (auto it = windows.begin(); it != windows.end(); ++it)
            p.windowStates.emplace(it.key(), nested("windowStates." + it.key(),
                                                    [&] { return UsageState::fromJson(it.value()); }));
    }
    if (has(v, "extraUsage"))
        p.extraUsage = nested("extraUsage", [&] { return ExtraUsageState::fromJson(v.at("extraUsage")); });
    if (has(v, "quotaWallet"))
        p.quotaWallet = nested("quotaWallet", [&] { return QuotaWalletState::fromJson(v.at("quotaWallet")); });
    p.apiSpendMTD = finiteAmountOrNone(optDouble(v, "apiSpendMTD"));
    p.apiSpendFetchedAt = optDate(v, "apiSpendFetchedAt");
    p.apiSpendError = optString(v, "apiSpendError");
    p.claudeAiUsageError = optString(v, "claudeAiUsageError");
    p.chatgptUsageError = optString(v, "chatgptUsageError");
    p.isBeta = optBool(v, "isBeta").value_or(false);
    if (has(v, "betaReason"))
        p.betaReason = nested("betaReason", [&] { return provider_beta_reason::fromJson(v.at("betaReason")); });
    p.catalogueOffer = optBool(v, "catalogueOffer").value_or(false);

    // Must come after the override block, which can change both amount and source.
    p.normalizeSubscriptionPrice();
    return p;
}

json Provider::toJson() const {
    // Leaves the key out instead of writing a non-finite number, since JSON has no form for one.
    // On load the missing key reads back as an empty amount.
    auto putFinite = [](json& o, const char* key, const std::optional<double>& value) {
        if (value && std::isfinite(*value)) o[key] = *value;
    };
    json o = json::object();
    o["id"] = uuidString(id_);
    o["kind"] = provider_kind::rawValue(kind);
    o["displayName"] = displayName;
    o["slug"] = slug;
    putFinite(o, "monthlyPriceUSD", monthlyPriceUSD);
    o["priceCurrency"] = priceCurrency;
    o["monthlyPriceSource"] = monthly_price_source::rawValue(monthlyPriceSource);
    putOpt(o, "vaultKey", vaultKey);
    o["enabled"] = enabled;
    putOpt(o, "note", note);
    putOpt(o, "brandHex", brandHex);
    putOpt(o, "marketingUrl", marketingUrl);
    putFinite(o, "costPerMillionInputUSD", costPerMillionInputUSD);
    putFinite(o, "costPerMillionOutputUSD", costPerMillionOutputUSD);
    if (usageLimit) o["usageLimit"] = usageLimit->toJson();
    if (usageState) o["usageState"] = usageState->toJson();
    if (planTier) o["planTier"] = plan_tier::rawValue(*planTier);
    if (manualPlanTierOverride) o["manualPlanTierOverride"] = plan_tier::rawValue(*manualPlanTierOverride);
    json windows = json::object();
    for (const auto& [key, state] : windowStates) windows[key] = state.toJson();
    // Written even when empty, unlike the optional parts around it.
    o["windowStates"] = std::move(windows);
    if (extraUsage) o["extraUsage"] = extraUsage->toJson();
    if (quotaWallet) o["quotaWallet"] = quotaWallet->toJson();
    putFinite(o, "apiSpendMTD", apiSpendMTD);
    putOptDate(o, "apiSpendFetchedAt", apiSpendFetchedAt);
    putOpt(o, "apiSpendError", apiSpendError);
    putOpt(o, "claudeAiUsageError", claudeAiUsageError);
    putOpt(o, "chatgptUsageError", chatgptUsageError);
    o["isBeta"] = isBeta;
    if (betaReason) o["betaReason"] = provider_beta_reason::rawValue(*betaReason);
    if (catalogueOffer) o["catalogueOffer"] = true;
    return o;
}

// Equality picks up a new member by itself, but this list does not. A member left out here still
// gives valid hashes, only with more collisions; hashing something that equality ignores would
// break the rule that equal records hash alike.
std::size_t Provider::hash() const {
    std::size_t h = 0;
    hashCombine(h, std::size_t(kind));
    hashCombine(h, hashOf(displayName));
    hashCombine(h, hashOf(slug));
    hashCombine(h, hashOfOpt(monthlyPriceUSD));
    hashCombine(h, hashOf(priceCurrency));
    hashCombine(h, std::size_t(monthlyPriceSource));
    hashCombine(h, hashOfOpt(vaultKey));
    hashCombine(h, std::size_t(enabled));
    hashCombine(h, hashOfOpt(note));
    hashCombine(h, hashOfOpt(brandHex));
    hashCombine(h, hashOfOpt(marketingUrl));
    hashCombine(h, hashOfOpt(costPerMillionInputUSD));
    hashCombine(h, hashOfOpt(costPerMillionOutputUSD));
    hashCombine(h, usageLimit ? usageLimit->hash() : 0);
    hashCombine(h, usageState ? usageState->hash() : 0);
    // The added 1 keeps an empty tier (0) apart from the enumerator whose value is 0. The same
    // trick is used for the override and the beta reason.
    hashCombine(h, planTier ? std::size_t(*planTier) + 1 : 0);
    hashCombine(h, manualPlanTierOverride ? std::size_t(*manualPlanTierOverride) + 1 : 0);
    // The map is ordered, so equal maps feed the same sequence.
    std::size_t windows = windowStates.size();
    for (const auto& [key, state] : windowStates) {
        hashCombine(windows, hashOf(key));
        hashCombine(windows, state.hash());
    }
    hashCombine(h, windows);
    hashCombine(h, extraUsage ? extraUsage->hash() : 0);
    hashCombine(h, quotaWallet ? quotaWallet->hash() : 0);
    hashCombine(h, hashOfOpt(apiSpendMTD));
    hashCombine(h, hashOfOpt(apiSpendFetchedAt));
    hashCombine(h, hashOfOpt(apiSpendError));
    hashCombine(h, hashOfOpt(claudeAiUsageError));
    hashCombine(h, hashOfOpt(chatgptUsageError));
    hashCombine(h, std::size_t(isBeta));
    hashCombine(h, betaReason ? std::size_t(*betaReason) + 1 : 0);
    hashCombine(h, std::size_t(catalogueOffer));
    hashCombine(h, qHash(id_));
    return h;
}

// --- price

double Provider::monthlySubscriptionPriceForTotalsUSD() const {
    // API accounts count as 0 here, even when they carry an amount.
    if (kind == ProviderKind::api || monthlyPriceSource == MonthlyPriceSource::unknown) return 0;
    // An estimate with a tier is looked up afresh, so a changed catalogue price reaches the totals
    // without rewriting the record. An estimate without a tier, such as the catalogue's
    // lovable.dev row at 25, uses the stored amount.
    if (monthlyPriceSource == MonthlyPriceSource::catalogEstimate && planTier) return tierPrice(*planTier);
    return monthlyPriceUSD.value_or(0);
}

double Provider::monthlyPriceInDisplayCurrency(const std::string& currency) const {
    if (kind == ProviderKind::api || monthlyPriceSource == MonthlyPriceSource::unknown) return 0;
    return CurrencyFX::convert(monthlySubscriptionPriceForTotalsUSD(), priceCurrency, currency);
}

bool Provider::monthlyPriceUsesApproximateFX(const std::string& currency) const {
    // A price that is shown as 0 involves no conversion, so it is not marked approximate.
    if (kind == ProviderKind::api || monthlyPriceSource == MonthlyPriceSource::unknown) return false;
    return CurrencyFX::usesApproximateFX(priceCurrency, currency);
}

void Provider::setUserConfirmedMonthlyPriceUSD(double price, const std::optional<std::string>& currency) {
    // NaN and infinities are refused like negative prices.
    double stored = (std::isfinite(price) && price >= 0) ? price : 0.0;
    // A refused or zero price is stored as 0 and marked unknown below, which lets a later tier
    // detection set the price again. A price of 30 becomes userConfirmed and then survives
    // detection.
    monthlyPriceUSD = stored;
    // Without a currency argument the record keeps the one it has.
    if (currency) priceCurrency = CurrencyFX::normalizedCurrency(*currency);
    monthlyPriceSource = stored > 0 ? MonthlyPriceSource::userConfirmed : MonthlyPriceSource::unknown;
}

// --- plan tier

void Provider::applyDetectedPlanTier(SubscriptionPlanTier tier) {
    // The user's choice wins over detection: leave tier and price alone.
    if (manualPlanTierOverride) return;
    // The tier is updated even when the price below is kept, because a confirmed price says
    // nothing about which plan was detected.
    planTier = tier;
    if (monthlyPriceSource == MonthlyPriceSource::userConfirmed) return;
    double price = tierPrice(tier);
    if (price > 0) {
        monthlyPriceUSD = price;
        // The tier's price is in US dollars, so the currency must change together with the amount;
        // otherwise 20 dollars could be read as 20 of another currency.
        priceCurrency = "USD";
        monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    } else {
        monthlyPriceUSD = 0.0;
        monthlyPriceSource = MonthlyPriceSource::unknown;
    }
}

void Provider::applyManualPlanTierOverride(std::optional<SubscriptionPlanTier> tier) {
    manualPlanTierOverride = tier;
    // Clearing the override leaves planTier and the price as they are. Its effect is that
    // applyDetectedPlanTier is no longer blocked.
    if (!tier) return;
    planTier = tier;
    // Both subscription refreshes apply the chosen tier again each time: a
    // price the person typed must survive that, so a tier sets the price
    // only while it came from the catalogue or is unknown. The tier's price
    // stays a catalogue estimate, which a later pick or catalogue follows.
    if (monthlyPriceSource == MonthlyPriceSource::userConfirmed ||
        monthlyPriceSource == MonthlyPriceSource::fetched)
        return;
    double price = tierPrice(*tier);
    if (price > 0) {
        monthlyPriceUSD = price;
        priceCurrency = "USD";
        monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    } else {
        monthlyPriceUSD = 0.0;
        monthlyPriceSource = MonthlyPriceSource::unknown;
    }
}

// --- windows

bool Provider::resetIsExpired(const std::optional<Date>& resetAt, Date now, double grace) {
    // The comparison is strict: with a grace of 60, a reset 60 seconds ago has not expired and one
    // 61 seconds ago has. Without a reset time the window does not expire.
    return resetAt && secondsSince1970(now) - secondsSince1970(*resetAt) > grace;
}

bool Provider::windowIsExpired(const std::optional<UsageState>& usage, Date now, double grace) {
    return usage && resetIsExpired(usage->resetAt, now, grace);
}

ProviderWindowPresentation Provider::windowPresentation(const std::string& /*label*/,
                                                        const std::optional<UsageState>& usage, std::int64_t limit,
                                                        Confidence fallbackConfidence, Date now) const {
    // The order of these checks is the rule. Without a reading only the fallback confidence is
    // known. An expired reading shows no percentage, as its numbers belong to a window that has
    // ended. A direct value beats counting, and a limit below 1 yields no percentage rather than a
    // division by zero. Otherwise 40 used of 160 gives 0.25; results are fractions, not values up
    // to 100.
    if (!usage) return {std::nullopt, false, fallbackConfidence};
    if (resetIsExpired(usage->resetAt, now, windowExpiryGrace)) return {std::nullopt, true, usage->confidence};
    if (usage->directPercent) return {clamp01(*usage->directPercent), false, usage->confidence};
    if (limit < 1) return {std::nullopt, false, usage->confidence};
    return {clamp01(double(usage->current) / double(limit)), false, usage->confidence};
}

// Unlike windowPresentation it ignores expiry and returns 0 where no limit is found. The limit
// comes from the first window with the same label, then from the fixed usageLimit. With a limit of
// 160, 200 used gives 1.0.
double Provider::windowPercentForSnapshot(const std::string& label, const UsageState& usage) const {
    if (usage.directPercent) return clamp01(*usage.directPercent);
    std::optional<std::int64_t> limit;
    for (const auto& cap : multiWindowLimits()) {
        if (cap.label == label) {
            limit = cap.limit;
            break;
        }
    }
    if (!limit && usageLimit) limit = usageLimit->limit;
    if (!limit || *limit <= 0) return 0;
    return std::min(double(usage.current) / double(*limit), 1.0);
}

bool Provider::hasUsageConnector() const {
    // Matches whole slugs. These are the same slugs whose catalogue rows carry no beta reason, so
    // a new connector means changing both places; awaitsConnection depends on this answer too.
    for (const char* s : {"claude-subscription", "chatgpt-subscription", "openai-api", "anthropic-api", "openrouter-api"})
        if (slug == s) return true;
    return false;
}

bool Provider::hasExpiredSignIn() const {
    return (claudeAiUsageError && isExpiredSignInText(*claudeAiUsageError)) ||
           (chatgptUsageError && isExpiredSignInText(*chatgptUsageError));
}

bool Provider::isRetrying() const {
    return (claudeAiUsageError && isRetryingText(*claudeAiUsageError)) ||
           (chatgptUsageError && isRetryingText(*chatgptUsageError));
}

namespace {
std::string loweredText(const std::string& text) {
    std::string out = text;
    // The cast is needed because std::tolower is undefined for negative values, which plain char
    // can hold for bytes outside ASCII.
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

bool isExpiredSignInText(const std::string& errorText) {
    const std::string text = loweredText(errorText);
    const auto has = [&text](const char* word) { return text.find(word) != std::string::npos; };
    // Both halves are needed: "Session expired, please reconnect" matches, while "Unauthorized"
    // alone does not.
    return has("reconnect") && (has("expired") || has("unauthorized"));
}

bool isRetryingText(const std::string& errorText) {
    // The phrase must appear unbroken, so rewording the stored error texts would silently stop
    // this from matching.
    return loweredText(errorText).find("will retry automatically") != std::string::npos;
}

std::int64_t windowHoursForKey(const std::string& key) {
    std::string lower = key;
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // The first fragment found wins, so the order matters: "weekday" gives 168 because "week" is
    // tried before "day". A key that fits none gives 0.
    static const std::pair<const char*, std::int64_t> fragments[] = {
        {"5h", 5}, {"session", 5}, {"week", 168}, {"7d", 168}, {"day", 24}, {"24h", 24}, {"3h", 3}};
    for (const auto& [fragment, hours] : fragments)
        if (lower.find(fragment) != std::string::npos) return hours;
    return 0;
}

std::vector<PlanUsageCap> Provider::computeMultiWindowLimits() const {
    std::vector<PlanUsageCap> list;
    // An API account has at most one window, built from its fixed limit and labelled by its
    // length, for example "24h" for 24 hours.
    if (kind == ProviderKind::api) {
        if (!usageLimit) return list;
        list.push_back(PlanUsageCap{std::to_string(usageLimit->windowHours) + "h", usageLimit->kind, usageLimit->limit,
                                    usageLimit->windowHours, Confidence::estimated, usageLimit->note});
        return list;
    }
    // For a subscription the readings decide which windows exist: a plan cap without a reading
    // gets no entry.
    for (const auto& [key, reading] : windowStates) {  // ordered map: ascending keys
        std::int64_t hours = windowHoursForKey(key);
        const PlanUsageCap* planCap = nullptr;
        if (planTier) {
            for (const auto& cap : plan_tier::limits(*planTier)) {
                // Either the label or the length may match, and the first such cap in plan order
                // is used. The pointer outlives the loop, so the list behind plan_tier::limits
                // must do so as well.
                if (cap.label == key || cap.windowHours == hours) {
                    planCap = &cap;
                    break;
                }
            }
        }
        // The fixed limit applies only to a window of its own length; a weekly key does not borrow
        // a 5-hour allowance.
        const UsageLimit* fixed = (usageLimit && usageLimit->windowHours == hours) ? &*usageLimit : nullptr;
        // Stays at 100 for readings that bring their own percentage, and where no cap is known.
        // With no plan cap and a fixed limit of 900 per 5 hours, the key "5h" gets 900 when
        // counted but 100 when directPercent is set.
        std::int64_t limit = 100;
        if (!reading.directPercent) {
            if (planCap)
                limit = planCap->limit;
            else if (fixed)
                limit = fixed->limit;
        }
        UsageLimitKind kindOfLimit = planCap ? planCap->kind : fixed ? fixed->kind : UsageLimitKind::messages;
        list.push_back(PlanUsageCap{key, kindOfLimit, limit, hours, reading.confidence, reading.sourceNote});
    }
    return list;
}

std::vector<PlanUsageCap> Provider::multiWindowLimits() const {
    return ProviderMultiWindowLimitsCache::shared().limits(*this);
}

ProviderMultiWindowLimitsCache& ProviderMultiWindowLimitsCache::shared() {
    // Allocated once and deliberately not freed, so the cache can still be used while other static
    // objects are destroyed at exit. C++ makes the first initialisation thread-safe.
    static ProviderMultiWindowLimitsCache* instance = new ProviderMultiWindowLimitsCache();
    return *instance;
}

std::vector<PlanUsageCap> ProviderMultiWindowLimitsCache::limits(const Provider& provider) {
    {
        std::lock_guard guard(lock_);
        auto it = entries_.find(provider.id());
        // The id finds the entry, but the whole record must still be equal; even an edited note
        // leads to a new computation.
        if (it != entries_.end() && it->second.provider == provider) return it->second.value;
    }
    // Runs without the lock, so slow work does not hold up other threads. Two threads may
    // therefore both compute the same record; each counts once and the later one's entry stays.
    auto value = provider.computeMultiWindowLimits();
    std::lock_guard guard(lock_);
    ++computations_;
    // Stores a copy of the record as it was computed and replaces the older entry, so there is at
    // most one per id.
    entries_.insert_or_assign(provider.id(), Entry{provider, value});
    return value;
}

std::size_t ProviderMultiWindowLimitsCache::computations() const {
    // Locked for a plain read as well, because another thread may be raising the counter; that is
    // why the mutex is mutable.
    std::lock_guard guard(lock_);
    return computations_;
}

}  // namespace corvane
