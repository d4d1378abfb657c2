/*
 * Converts spend snapshots between immutable records and JSON, both as file bytes and as the tree
 * from which publication fingerprints are made. Reading runs from decode, which parses with a
 * depth limit, to the nested fromJson readers, which fill in defaults or throw. Writing builds the
 * tree from the nested records and rejects non-finite numbers before handing it over. Building
 * from Init and reading from JSON both end in normalize, so currency and identifiers get the same
 * form either way. The date form is passed down through toJson, whereas reading accepts ISO 8601
 * text only.
 */
#include "shared/snapshot/SpendSnapshot.h"

#include <QString>

#include <cmath>

#include "shared/model/CurrencyFX.h"

namespace corvane {

using nlohmann::json;
using namespace json_coding;

namespace {

// The error text in decode spells this number out, so both must change together.
constexpr int kMaximumNesting = 64;

[[noreturn]] void corrupted(const char* key, const std::string& message) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, key ? key : "", message);
}

// The file's dates are whole-second ISO 8601 text; a fraction is refused.
Date strictDate(const json& value, const char* key) {
    const std::string text = asString(value, key);
    // The text up to the seconds fills indices 0 to 18, so a dot at index 19 starts a fraction.
    // Testing it here keeps the refusal independent of what parseIsoDate accepts.
    if (text.size() > 19 && text[19] == '.')
        corrupted(key, "Expected date string to be ISO8601-formatted: " + text);
    auto date = parseIsoDate(text);
    if (!date) corrupted(key, "Expected date string to be ISO8601-formatted: " + text);
    return *date;
}

// A missing date is fine, a malformed one is not: it throws instead of passing for missing.
std::optional<Date> optStrictDate(const json& o, const char* key) {
    if (!has(o, key)) return std::nullopt;
    return strictDate(o.at(key), key);
}

json dateValue(Date date, SnapshotDateForm form) {
    if (form == SnapshotDateForm::iso8601) return isoDateString(date);
    return secondsSince1970(date);
}

// An absent date leaves the object untouched: the key is not written as null, and a value already
// under it stays, which matters where walletJson and renewalJson patch a finished object.
void putDate(json& o, const char* key, const std::optional<Date>& date, SnapshotDateForm form) {
    if (date) o[key] = dateValue(*date, form);
}

// The pointer leads into o itself, so it is valid only while o lives and is not changed. Null and
// missing give the same answer, which lets callers treat both as not set.
const json* optionalMember(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

// An absent or null list reads as empty.
template <typename F>
auto decodeList(const json& o, const char* key, F decode) -> decltype(decodeArray(o, key, decode)) {
    if (!has(o, key)) return {};
    return decodeArray(o.at(key), key, decode);
}

// An absent or null map reads as empty; each member's error carries its key.
template <typename T, typename F>
void decodeMap(const json& o, const char* key, std::map<std::string, T>& out, F decode) {
    // Entries go straight into out, so a failing member leaves the earlier ones there. fromJson
    // can accept that because its half-filled snapshot is dropped when the error goes up.
    const json* members = optionalMember(o, key);
    if (!members) return;
    requireObject(*members, key);
    for (auto it = members->begin(); it != members->end(); ++it)
        out[it.key()] = nested(key, [&] { return decode(it.value(), it.key().c_str()); });
}

// Dates of the embedded wallet are checked with the file's strict rule
// before the wallet's own reader takes them.
void checkWalletDates(const json& wallet) {
    // A wallet or reset list of the wrong type passes here without complaint; it is left to
    // QuotaWalletState::fromJson, which gets the same value next.
    if (!wallet.is_object()) return;
    if (auto* refreshed = optionalMember(wallet, "refreshedAt")) strictDate(*refreshed, "refreshedAt");
    auto resets = wallet.find("resets");
    if (resets == wallet.end() || !resets->is_array()) return;
    for (std::size_t i = 0; i < resets->size(); ++i) {
        const json& reset = (*resets)[i];
        if (!reset.is_object()) continue;
        nested("resets." + std::to_string(i), [&] {
            for (const char* key : {"grantedAt", "expiresAt"})
                if (auto* value = optionalMember(reset, key)) strictDate(*value, key);
            return 0;
        });
    }
}

json walletJson(const QuotaWalletState& wallet, SnapshotDateForm form) {
    json o = wallet.toJson();
    if (form == SnapshotDateForm::iso8601) return o;
    // The wallet's toJson takes no date form, so for the fingerprint its dates are replaced by
    // numbers afterwards. Rows are matched by position, which relies on the wallet writing its
    // resets in their stored order.
    o["refreshedAt"] = secondsSince1970(wallet.refreshedAt);
    json& resets = o["resets"];
    for (std::size_t i = 0; i < wallet.resets.size() && i < resets.size(); ++i) {
        putDate(resets[i], "grantedAt", wallet.resets[i].grantedAt, form);
        putDate(resets[i], "expiresAt", wallet.resets[i].expiresAt, form);
    }
    return o;
}

// The provider store's renewal reader, with the file's strict dates.
CorvaneLimitRenewalEvent renewalFromJson(const json& v) {
    if (v.is_object()) {
        if (auto* observed = optionalMember(v, "observedAt")) strictDate(*observed, "observedAt");
        if (auto* reset = optionalMember(v, "resetAt")) strictDate(*reset, "resetAt");
    }
    return CorvaneLimitRenewalEvent::fromJson(v);
}

json renewalJson(const CorvaneLimitRenewalEvent& event, SnapshotDateForm form) {
    json o = event.toJson();
    if (form == SnapshotDateForm::iso8601) return o;
    o["observedAt"] = dateValue(event.observedAt, form);
    putDate(o, "resetAt", event.resetAt, form);
    return o;
}

// JSON has no NaN or infinity; writing one would silently turn into null.
// The path to a value is put into words only when it is refused: built for
// every value, it cost more than the rest of the check on each write.
struct JsonStep {
    // Points at the key held by the JSON object being walked, so a step must not outlive it.
    const std::string* key;  // null in an array
    std::size_t index;
};

// Goes depth first and keeps steps equal to the path of the current value: pushed before a child,
// popped after it. An infinite percent in the first window of the second provider is reported at
// providers.1.windows.0.percent.
void rejectNonFinite(const json& value, std::vector<JsonStep>& steps) {
    if (value.is_number_float()) {
        if (std::isfinite(value.get<double>())) return;
        std::string path;
        for (const JsonStep& step : steps) {
            if (!step.key) path += "." + std::to_string(step.index);
            else path = path.empty() ? *step.key : path + "." + *step.key;
        }
        throw SnapshotEncodingError("Unable to encode a non-finite number at " + (path.empty() ? "<root>" : path));
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            steps.push_back({&it.key(), 0});
            rejectNonFinite(it.value(), steps);
            steps.pop_back();
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            steps.push_back({nullptr, i});
            rejectNonFinite(value[i], steps);
            steps.pop_back();
        }
    }
}

void rejectNonFinite(const json& value) {
    std::vector<JsonStep> steps;
    rejectNonFinite(value, steps);
}

// " AB12 " becomes "ab12" and blank text becomes absent, so one identifier written in two ways
// compares equal as plain text.
std::optional<std::string> normalizedIdentifier(const std::optional<std::string>& raw) {
    if (!raw) return std::nullopt;
    QString text = QString::fromStdString(*raw).trimmed().toLower();
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

}  // namespace

// ---- SnapshotWindow ----

json SpendSnapshot::SnapshotWindow::toJson(SnapshotDateForm form) const {
    json o = json::object();
    o["label"] = f_.label;
    o["percent"] = f_.percent;
    putDate(o, "resetAt", f_.resetAt, form);
    putOpt(o, "sourceNote", f_.sourceNote);
    putOpt(o, "forecastEtaSeconds", f_.forecastEtaSeconds);
    putOpt(o, "windowKey", f_.windowKey);
    putOpt(o, "limitWindowSeconds", f_.limitWindowSeconds);
    putOpt(o, "usageTruthStableWindowID", f_.usageTruthStableWindowID);
    putDate(o, "lastReadAt", f_.lastReadAt, form);
    return o;
}

SpendSnapshot::SnapshotWindow SpendSnapshot::SnapshotWindow::fromJson(const json& v) {
    requireObject(v, "SnapshotWindow");
    // Only label and percent are required. The percent is taken as it stands, with no range check,
    // so 1.2 is kept as 1.2.
    Init f;
    f.label = requireString(v, "label");
    f.percent = asDouble(require(v, "percent"), "percent");
    f.resetAt = optStrictDate(v, "resetAt");
    f.sourceNote = optString(v, "sourceNote");
    f.forecastEtaSeconds = optInt64(v, "forecastEtaSeconds");
    f.windowKey = optString(v, "windowKey");
    f.limitWindowSeconds = optInt64(v, "limitWindowSeconds");
    f.usageTruthStableWindowID = optString(v, "usageTruthStableWindowID");
    f.lastReadAt = optStrictDate(v, "lastReadAt");
    return SnapshotWindow(std::move(f));
}

// ---- SnapshotProvider ----

MonthlyPriceSource SpendSnapshot::SnapshotProvider::derivedPriceSource(const std::string& kind,
                                                                        const std::optional<double>& price) {
    // A subscription at 20 gives catalogEstimate; at 0, below 0 or without a price it gives
    // unknown, as does another kind whatever its price.
    if (kind == "subscription" && price && *price > 0) return MonthlyPriceSource::catalogEstimate;
    return MonthlyPriceSource::unknown;
}

SpendSnapshot::SnapshotProvider::SnapshotProvider(Init init)
    : slug_(std::move(init.slug)),
      displayName_(std::move(init.displayName)),
      kind_(std::move(init.kind)),
      monthlyPriceUSD_(init.monthlyPriceUSD),
      apiSpendMTD_(init.apiSpendMTD),
      contentReadAt_(init.contentReadAt),
      extraUsageSpentMTD_(init.extraUsageSpentMTD),
      extraUsageCapUSD_(init.extraUsageCapUSD),
      quotaWallet_(std::move(init.quotaWallet)),
      isActive_(init.isActive),
      isEnabled_(init.isEnabled),
      isStaleRaw_(init.isStale),
      windows_(std::move(init.windows)) {
    // Derived from the members, because init.kind has been moved from by now. A source given in
    // init wins over the derived one, even unknown with a price above 0.
    monthlyPriceSource_ = init.monthlyPriceSource.value_or(derivedPriceSource(kind_, monthlyPriceUSD_));
}

double SpendSnapshot::SnapshotProvider::monthlySubscriptionPriceForTotalsUSD() const {
    // An unknown source keeps the price out of the totals even when one is stored: 20 with unknown
    // counts as 0. The enabled flag is not looked at, so whoever adds up the month has to skip
    // disabled providers.
    if (kind_ == "subscription" && monthlyPriceSource_ != MonthlyPriceSource::unknown && monthlyPriceUSD_)
        return *monthlyPriceUSD_;
    return 0;
}

bool SpendSnapshot::SnapshotProvider::hasUnknownSubscriptionPrice() const {
    return kind_ == "subscription" && monthlyPriceSource_ == MonthlyPriceSource::unknown;
}

json SpendSnapshot::SnapshotProvider::toJson(SnapshotDateForm form) const {
    json o = json::object();
    o["slug"] = slug_;
    o["displayName"] = displayName_;
    o["kind"] = kind_;
    putOpt(o, "monthlyPriceUSD", monthlyPriceUSD_);
    // Written even when it was derived, so that reading the file back does not derive it again and
    // turn an explicit unknown into an estimate.
    o["monthlyPriceSource"] = monthly_price_source::rawValue(monthlyPriceSource_);
    putOpt(o, "apiSpendMTD", apiSpendMTD_);
    putDate(o, "contentReadAt", contentReadAt_, form);
    putOpt(o, "extraUsageSpentMTD", extraUsageSpentMTD_);
    putOpt(o, "extraUsageCapUSD", extraUsageCapUSD_);
    if (quotaWallet_) o["quotaWallet"] = walletJson(*quotaWallet_, form);
    o["isActive"] = isActive_;
    // Written only when off: files without it (and earlier readers) mean on.
    if (!isEnabled_) o["isEnabled"] = false;
    // A provider read from a file without the key still has no value here, whereas one built from
    // Init holds true or false.
    putOpt(o, "isStale", isStaleRaw_);
    json windows = json::array();
    for (const auto& w : windows_) windows.push_back(w.toJson(form));
    o["windows"] = std::move(windows);
    return o;
}

SpendSnapshot::SnapshotProvider SpendSnapshot::SnapshotProvider::fromJson(const json& v) {
    requireObject(v, "SnapshotProvider");
    // Starts from the private default constructor, not from Init, whose plain bool could not tell
    // a missing isStale from false.
    SnapshotProvider p;
    p.slug_ = requireString(v, "slug");
    p.displayName_ = requireString(v, "displayName");
    p.kind_ = requireString(v, "kind");
    p.monthlyPriceUSD_ = optDouble(v, "monthlyPriceUSD");
    // Kind and price must be read before this, since a file without a source has it derived from
    // them.
    if (const json* source = optionalMember(v, "monthlyPriceSource"))
        p.monthlyPriceSource_ = nested("monthlyPriceSource", [&] { return monthly_price_source::fromJson(*source); });
    else
        p.monthlyPriceSource_ = derivedPriceSource(p.kind_, p.monthlyPriceUSD_);
    p.apiSpendMTD_ = optDouble(v, "apiSpendMTD");
    p.contentReadAt_ = optStrictDate(v, "contentReadAt");
    p.extraUsageSpentMTD_ = optDouble(v, "extraUsageSpentMTD");
    p.extraUsageCapUSD_ = optDouble(v, "extraUsageCapUSD");
    if (const json* wallet = optionalMember(v, "quotaWallet")) {
        p.quotaWallet_ = nested("quotaWallet", [&] {
            checkWalletDates(*wallet);
            return QuotaWalletState::fromJson(*wallet);
        });
    }
    // toJson leaves isEnabled out when it is on, so below a missing flag has to read as true, or a
    // round trip would switch the provider off.
    p.isActive_ = optBool(v, "isActive").value_or(true);
    p.isEnabled_ = optBool(v, "isEnabled").value_or(true);
    p.isStaleRaw_ = optBool(v, "isStale");
    p.windows_ = decodeList(v, "windows", [](const json& w) { return SnapshotWindow::fromJson(w); });
    return p;
}

// ---- SnapshotChange ----

json SpendSnapshot::SnapshotChange::toJson() const {
    json o = json::object();
    o["slug"] = f_.slug;
    o["window"] = f_.window;
    putOpt(o, "usageTruthStableWindowID", f_.usageTruthStableWindowID);
    o["deltaPct"] = f_.deltaPct;
    o["currentPct"] = f_.currentPct;
    return o;
}

SpendSnapshot::SnapshotChange SpendSnapshot::SnapshotChange::fromJson(const json& v) {
    requireObject(v, "SnapshotChange");
    Init f;
    f.slug = requireString(v, "slug");
    f.window = requireString(v, "window");
    f.usageTruthStableWindowID = optString(v, "usageTruthStableWindowID");
    f.deltaPct = asDouble(require(v, "deltaPct"), "deltaPct");
    f.currentPct = asDouble(require(v, "currentPct"), "currentPct");
    return SnapshotChange(std::move(f));
}

// ---- SpendSnapshot ----

SpendSnapshot::SpendSnapshot(Init init)
    : writtenAt_(init.writtenAt),
      monthlySpend_(init.monthlySpend),
      monthlyBudgetUSD_(init.monthlyBudgetUSD),
      displayCurrency_(std::move(init.displayCurrency)),
      fxApplied_(init.fxApplied),
      budgetMonitoringEnabled_(init.budgetMonitoringEnabled.value_or(init.monthlyBudgetUSD > 0)),
      providers_(std::move(init.providers)),
      mostRecentChange_(std::move(init.mostRecentChange)),
      menuBarPreviousPercents_(std::move(init.menuBarPreviousPercents)),
      usageChangedAt_(std::move(init.usageChangedAt)),
      recentLimitRenewals_(std::move(init.recentLimitRenewals)),
      sourceDeviceName_(std::move(init.sourceDeviceName)),
      sourceFingerprintHex_(std::move(init.sourceFingerprintHex)),
      usageTruthContentID_(std::move(init.usageTruthContentID)),
      usageTruthSnapshotContentAt_(init.usageTruthSnapshotContentAt) {
    normalize();
}

// Runs as the last step of the Init constructor and of fromJson. The device name is left as given;
// the publication policy trims and lowercases it for its own comparison.
void SpendSnapshot::normalize() {
    displayCurrency_ = CurrencyFX::normalizedCurrency(displayCurrency_);
    sourceFingerprintHex_ = normalizedIdentifier(sourceFingerprintHex_);
    usageTruthContentID_ = normalizedIdentifier(usageTruthContentID_);
}

// Init's writtenAt defaults to the distant past, so hasData is false for this value.
SpendSnapshot SpendSnapshot::fallback() { return SpendSnapshot(Init{}); }

json SpendSnapshot::toJson(SnapshotDateForm form) const {
    json o = json::object();
    o["writtenAt"] = dateValue(writtenAt_, form);
    o["monthlySpend"] = monthlySpend_;
    o["monthlyBudgetUSD"] = monthlyBudgetUSD_;
    o["displayCurrency"] = displayCurrency_;
    o["fxApplied"] = fxApplied_;
    o["budgetMonitoringEnabled"] = budgetMonitoringEnabled_;
    json providers = json::array();
    for (const auto& p : providers_) providers.push_back(p.toJson(form));
    o["providers"] = std::move(providers);
    if (mostRecentChange_) o["mostRecentChange"] = mostRecentChange_->toJson();
    o["menuBarPreviousPercents"] = menuBarPreviousPercents_;
    json changed = json::object();
    for (const auto& [key, value] : usageChangedAt_) changed[key] = dateValue(value, form);
    o["usageChangedAt"] = std::move(changed);
    json renewals = json::array();
    for (const auto& e : recentLimitRenewals_) renewals.push_back(renewalJson(e, form));
    o["recentLimitRenewals"] = std::move(renewals);
    putOpt(o, "sourceDeviceName", sourceDeviceName_);
    putOpt(o, "sourceFingerprintHex", sourceFingerprintHex_);
    putOpt(o, "usageTruthContentID", usageTruthContentID_);
    putDate(o, "usageTruthSnapshotContentAt", usageTruthSnapshotContentAt_, form);
    // Checks the finished tree, so the numbers from the wallet and renewal writers are covered as
    // well. Fingerprints pass here too: a NaN makes the fingerprint fail, and the policy's
    // decision then falls back to publish.
    rejectNonFinite(o);
    return o;
}

SpendSnapshot SpendSnapshot::fromJson(const json& v) {
    requireObject(v, "SpendSnapshot");
    // Errors are not caught here, so one malformed field rejects the whole snapshot; missing
    // top-level fields take defaults or stay absent instead.
    SpendSnapshot s;
    // Without writtenAt the snapshot counts as holding no data, whatever else it carries.
    s.writtenAt_ = optStrictDate(v, "writtenAt").value_or(distantPast());
    s.monthlySpend_ = optDouble(v, "monthlySpend").value_or(0);
    s.monthlyBudgetUSD_ = optDouble(v, "monthlyBudgetUSD").value_or(0);
    s.displayCurrency_ = optString(v, "displayCurrency").value_or("USD");
    s.fxApplied_ = optBool(v, "fxApplied").value_or(false);
    // Needs the budget read above: with no flag, a budget of 50 turns monitoring on and 0 leaves
    // it off. A stored flag wins, so a budget of 50 can be kept with monitoring off.
    s.budgetMonitoringEnabled_ = optBool(v, "budgetMonitoringEnabled").value_or(s.monthlyBudgetUSD_ > 0);
    s.providers_ = decodeList(v, "providers", [](const json& p) { return SnapshotProvider::fromJson(p); });
    if (const json* change = optionalMember(v, "mostRecentChange"))
        s.mostRecentChange_ = nested("mostRecentChange", [&] { return SnapshotChange::fromJson(*change); });
    decodeMap(v, "menuBarPreviousPercents", s.menuBarPreviousPercents_, asDouble);
    decodeMap(v, "usageChangedAt", s.usageChangedAt_, strictDate);
    s.recentLimitRenewals_ = decodeList(v, "recentLimitRenewals", renewalFromJson);
    s.sourceDeviceName_ = optString(v, "sourceDeviceName");
    s.sourceFingerprintHex_ = optString(v, "sourceFingerprintHex");
    s.usageTruthContentID_ = optString(v, "usageTruthContentID");
    s.usageTruthSnapshotContentAt_ = optStrictDate(v, "usageTruthSnapshotContentAt");
    s.normalize();
    return s;
}

std::string SpendSnapshot::encoded() const {
    try {
        // The non-finite error from toJson is no json::exception and passes through as it is. What
        // is caught here comes from the library, such as dump meeting text that is not UTF-8.
        return toJson(SnapshotDateForm::iso8601).dump();
    } catch (const json::exception& error) {
        throw SnapshotEncodingError(error.what());
    }
}

SpendSnapshot SpendSnapshot::decode(const std::string& bytes) {
    json value;
    try {
        // Bounded nesting, so a hostile file cannot exhaust the stack of a reader.
        json::parser_callback_t limit = [](int depth, json::parse_event_t, json&) {
            // The exception leaves json::parse as soon as the depth is exceeded, and the handler
            // below turns it into a DecodingError, just like a syntax error.
            if (depth > kMaximumNesting) throw std::length_error("nesting deeper than 64 levels");
            return true;
        };
        value = json::parse(bytes, limit);
    } catch (const std::exception& error) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                            std::string("The given data was not valid JSON: ") + error.what());
    }
    // Outside the try block, so that errors about a field keep their own key and kind and are not
    // reworded as invalid JSON.
    return fromJson(value);
}

SpendSnapshot::SnapshotWindow::SnapshotWindow(Init init) : f_(std::move(init)) {}
SpendSnapshot::SnapshotChange::SnapshotChange(Init init) : f_(std::move(init)) {}

SpendSnapshot::SnapshotWindow::SnapshotWindow(const SnapshotWindow&) = default;
// noexcept lets a growing vector of windows move its elements instead of copying their strings.
SpendSnapshot::SnapshotWindow::SnapshotWindow(SnapshotWindow&&) noexcept = default;
SpendSnapshot::SnapshotWindow& SpendSnapshot::SnapshotWindow::operator=(const SnapshotWindow&) = default;
SpendSnapshot::SnapshotWindow& SpendSnapshot::SnapshotWindow::operator=(SnapshotWindow&&) noexcept = default;
SpendSnapshot::SnapshotWindow::~SnapshotWindow() = default;

SpendSnapshot::SnapshotProvider::SnapshotProvider(const SnapshotProvider&) = default;
SpendSnapshot::SnapshotProvider::SnapshotProvider(SnapshotProvider&&) noexcept = default;
SpendSnapshot::SnapshotProvider& SpendSnapshot::SnapshotProvider::operator=(const SnapshotProvider&) = default;
SpendSnapshot::SnapshotProvider& SpendSnapshot::SnapshotProvider::operator=(SnapshotProvider&&) noexcept = default;
SpendSnapshot::SnapshotProvider::~SnapshotProvider() = default;

SpendSnapshot::SnapshotChange::SnapshotChange(const SnapshotChange&) = default;
SpendSnapshot::SnapshotChange::SnapshotChange(SnapshotChange&&) noexcept = default;
SpendSnapshot::SnapshotChange& SpendSnapshot::SnapshotChange::operator=(const SnapshotChange&) = default;
SpendSnapshot::SnapshotChange& SpendSnapshot::SnapshotChange::operator=(SnapshotChange&&) noexcept = default;
SpendSnapshot::SnapshotChange::~SnapshotChange() = default;

SpendSnapshot::SpendSnapshot(const SpendSnapshot&) = default;
// After a move the optionals of the source still count as set although their contents are gone, so
// the source should be assigned anew before it is read.
SpendSnapshot::SpendSnapshot(SpendSnapshot&&) noexcept = default;
SpendSnapshot& SpendSnapshot::operator=(const SpendSnapshot&) = default;
SpendSnapshot& SpendSnapshot::operator=(SpendSnapshot&&) noexcept = default;
SpendSnapshot::~SpendSnapshot() = default;

}  // namespace corvane
