/*
 * Turns the bytes of state.json into a CorvanePersistedState and back. Reading parses the text
 * into an opaque tree, sets the usage-truth sidecar apart, decodes the other keys and then
 * attaches the sidecar untouched. Writing builds an ordered document, refuses numbers that are not
 * finite and splices the sidecar's own text in at the end. A key survives a read and a rewrite
 * only if decodeTree() reads it and encodePersistedState() writes it, so the two must change
 * together.
 */
#include "shared/store/PersistedState.h"

#include <cmath>

#include "shared/model/CurrencyFX.h"

namespace corvane {

using nlohmann::json;
using namespace json_coding;

const char* toString(StateFileError::Kind kind) {
    switch (kind) {
        case StateFileError::Kind::notJson: return "notJson";
        case StateFileError::Kind::notAnObject: return "notAnObject";
        case StateFileError::Kind::invalidContent: return "invalidContent";
        case StateFileError::Kind::nonFiniteNumber: return "nonFiniteNumber";
        case StateFileError::Kind::invalidText: return "invalidText";
        case StateFileError::Kind::refusedLocation: return "refusedLocation";
        case StateFileError::Kind::io: return "io";
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is missing from it.
    return "io";
}

// privacyMode is left unset, so resolvedPrivacy() on the result answers from privacy alone. An
// absent display currency stays absent, and its key is then not written.
CorvanePersistedState CorvanePersistedState::make(std::vector<Provider> providers, double monthlyBudgetUSD,
                                                  bool budgetMonitoringEnabled, PrivacyMode privacy,
                                                  std::optional<std::string> displayCurrency,
                                                  double refreshIntervalMin,
                                                  std::map<std::string, double> menuBarPreviousPercents,
                                                  std::map<std::string, Date> usageChangedAt,
                                                  std::vector<CorvaneLimitRenewalEvent> recentLimitRenewals,
                                                  std::optional<CorvaneOpaqueJSONValue> usageTruthV2) {
    CorvanePersistedState s;
    s.providers = std::move(providers);
    s.monthlyBudgetUSD = monthlyBudgetUSD;
    s.budgetMonitoringEnabled = budgetMonitoringEnabled;
    s.privacy = privacy;
    if (displayCurrency) s.displayCurrency = CurrencyFX::normalizedCurrency(*displayCurrency);
    s.refreshIntervalMin = refreshIntervalMin;
    s.menuBarPreviousPercents = std::move(menuBarPreviousPercents);
    s.usageChangedAt = std::move(usageChangedAt);
    s.recentLimitRenewals = std::move(recentLimitRenewals);
    s.usageTruthV2 = std::move(usageTruthV2);
    return s;
}

// Goes through make() so that a document loaded with just the privacyMode flag leaves with an
// explicit privacy value. The current object is unchanged, and passing no sidecar drops the one it
// held.
CorvanePersistedState CorvanePersistedState::replacingUsageTruthV2(
    std::optional<CorvaneOpaqueJSONValue> sidecar) const {
    return make(providers, monthlyBudgetUSD, budgetMonitoringEnabled, resolvedPrivacy(), displayCurrency,
                refreshIntervalMin, menuBarPreviousPercents, usageChangedAt, recentLimitRenewals,
                std::move(sidecar));
}

// privacy wins when both are present. Without it the single flag is widened by
// PrivacyMode::migrated(), and a document with neither counts as false.
PrivacyMode CorvanePersistedState::resolvedPrivacy() const {
    if (privacy) return *privacy;
    return PrivacyMode::migrated(privacyMode.value_or(false));
}

// An absent code falls back to the currency currently on display; both routes are normalised.
std::string CorvanePersistedState::resolvedDisplayCurrency() const {
    return CurrencyFX::normalizedCurrency(displayCurrency.value_or(CurrencyFX::displayCurrency()));
}

namespace {

// Keeps NaN and infinities out of a loaded state, since encodePersistedState() would later refuse
// to write them. key only labels the error.
double finiteNumber(const json& v, const char* key) {
    double d = asDouble(v, key);
    if (!std::isfinite(d))
        throw DecodingError(DecodingError::Kind::dataCorrupted, key, "Number out of range");
    return d;
}

// providers is the one required key; an absent monthlyBudgetUSD or refreshIntervalMin leaves the
// member's default, 0 or 5. Errors leave by exception, so a half-filled state never reaches the
// caller.
CorvanePersistedState decodeTree(const json& root) {
    CorvanePersistedState s;
    const json& providers = require(root, "providers");
    if (!providers.is_array())
        throw DecodingError(DecodingError::Kind::typeMismatch, "providers", "Expected an array");
    // The index goes into the error path: a bad third record is reported under providers[2].
    for (std::size_t i = 0; i < providers.size(); ++i)
        s.providers.push_back(
            nested("providers[" + std::to_string(i) + "]", [&] { return Provider::fromJson(providers[i]); }));

    if (has(root, "monthlyBudgetUSD")) s.monthlyBudgetUSD = finiteNumber(root.at("monthlyBudgetUSD"), "monthlyBudgetUSD");
    // Must follow the budget line: an absent flag is derived from the amount just read, so a
    // budget of 20 gives true and a missing or zero budget gives false.
    s.budgetMonitoringEnabled = optBool(root, "budgetMonitoringEnabled").value_or(s.monthlyBudgetUSD > 0);
    if (has(root, "privacy"))
        s.privacy = nested("privacy", [&] { return PrivacyMode::fromJson(root.at("privacy")); });
    // Kept beside privacy rather than merged with it, so the state mirrors the document;
    // resolvedPrivacy() picks between the two.
    s.privacyMode = optBool(root, "privacyMode");
    if (auto code = optString(root, "displayCurrency")) s.displayCurrency = CurrencyFX::normalizedCurrency(*code);
    if (has(root, "refreshIntervalMin"))
        s.refreshIntervalMin = finiteNumber(root.at("refreshIntervalMin"), "refreshIntervalMin");

    if (has(root, "menuBarPreviousPercents")) {
        const json& m = root.at("menuBarPreviousPercents");
        requireObject(m, "menuBarPreviousPercents");
        // The map key labels the value and the outer label names the map, so one bad percentage
        // can be found among many.
        for (const auto& [k, v] : m.items())
            s.menuBarPreviousPercents[k] = nested("menuBarPreviousPercents", [&, &k = k, &v = v] { return finiteNumber(v, k.c_str()); });
    }
    if (has(root, "usageChangedAt")) {
        const json& m = root.at("usageChangedAt");
        requireObject(m, "usageChangedAt");
        for (const auto& [k, v] : m.items())
            s.usageChangedAt[k] = nested("usageChangedAt", [&, &k = k, &v = v] { return asDate(v, k.c_str()); });
    }
    if (has(root, "recentLimitRenewals")) {
        const json& list = root.at("recentLimitRenewals");
        if (!list.is_array())
            throw DecodingError(DecodingError::Kind::typeMismatch, "recentLimitRenewals", "Expected an array");
        for (std::size_t i = 0; i < list.size(); ++i)
            s.recentLimitRenewals.push_back(nested("recentLimitRenewals[" + std::to_string(i) + "]",
                                                   [&] { return CorvaneLimitRenewalEvent::fromJson(list[i]); }));
    }
    return s;
}

// NaN and infinities would silently become null in the output.
template <class Json>
bool allFinite(const Json& v) {
    // Only floating-point values can be NaN or infinite; integers, strings, booleans and null fall
    // through to true. Arrays and objects are searched at every level, stopping at the first bad
    // number.
    if (v.is_number_float()) return std::isfinite(v.template get<double>());
    if (v.is_structured())
        for (const auto& e : v)
            if (!allFinite(e)) return false;
    return true;
}

}  // namespace

// Each stage has its own error kind: unparsable text gives notJson, another top-level type
// notAnObject, and what decodeTree() rejects invalidContent.
PersistedStateDecodeResult decodePersistedState(std::string_view bytes) {
    auto fail = [](StateFileError::Kind kind, std::string message) {
        return PersistedStateDecodeResult{std::nullopt, StateFileError{kind, std::move(message)}};
    };
    auto parsed = CorvaneOpaqueJSONValue::parse(bytes);
    if (!parsed) return fail(StateFileError::Kind::notJson, parsed.error->message);
    const CorvaneOpaqueJSONValue& root = *parsed.value;
    if (root.kind() != CorvaneOpaqueJSONValue::Kind::object)
        return fail(StateFileError::Kind::notAnObject, "the provider state is not a JSON object");

    // The sidecar stays opaque; everything else is read as a value tree.
    json tree = json::object();
    // The sidecar is skipped because toJson() passes numbers through the JSON reader, which can
    // lose their decimal text.
    for (const auto& [key, value] : root.members())
        if (key != "usageTruthV2") tree[key] = value.toJson();
    try {
        CorvanePersistedState state = decodeTree(tree);
        // An explicit null counts as no sidecar, so the next write leaves the key out. Copying the
        // value shares its container instead of duplicating the tree.
        if (const auto* sidecar = root.member("usageTruthV2");
            sidecar && sidecar->kind() != CorvaneOpaqueJSONValue::Kind::null)
            state.usageTruthV2 = *sidecar;
        return PersistedStateDecodeResult{std::move(state), std::nullopt};
    } catch (const DecodingError& e) {
        return fail(StateFileError::Kind::invalidContent, e.what());
    } catch (const json::exception& e) {
        return fail(StateFileError::Kind::invalidContent, e.what());
    }
}

PersistedStateEncodeResult encodePersistedState(const CorvanePersistedState& s) {
    auto fail = [](StateFileError::Kind kind, std::string message) {
        return PersistedStateEncodeResult{std::nullopt, StateFileError{kind, std::move(message)}};
    };
    // ordered_json keeps insertion order, so the order of the statements below is the key order in
    // the file. The nested values are plain json, whose object keys come out sorted.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    json providers = json::array();
    for (const auto& p : s.providers) providers.push_back(p.toJson());
    doc["providers"] = std::move(providers);
    doc["monthlyBudgetUSD"] = s.monthlyBudgetUSD;
    doc["budgetMonitoringEnabled"] = s.budgetMonitoringEnabled;
    // Absent optionals are left out rather than written as null.
    if (s.privacy) doc["privacy"] = s.privacy->toJson();
    if (s.privacyMode) doc["privacyMode"] = *s.privacyMode;
    if (s.displayCurrency) doc["displayCurrency"] = *s.displayCurrency;
    doc["refreshIntervalMin"] = s.refreshIntervalMin;
    json percents = json::object();
    for (const auto& [k, v] : s.menuBarPreviousPercents) percents[k] = v;
    doc["menuBarPreviousPercents"] = std::move(percents);
    json changed = json::object();
    for (const auto& [k, v] : s.usageChangedAt) changed[k] = isoDateString(v);
    doc["usageChangedAt"] = std::move(changed);
    json renewals = json::array();
    for (const auto& e : s.recentLimitRenewals) renewals.push_back(e.toJson());
    doc["recentLimitRenewals"] = std::move(renewals);

    // Has to come before dump(), which raises no error for such numbers. The sidecar is not in
    // doc; its numbers are already kept as text.
    if (!allFinite(doc)) return fail(StateFileError::Kind::nonFiniteNumber, "a number in the provider state is not finite");
    std::string out;
    try {
        // Indent -1 gives one compact line, the false leaves non-ASCII text as UTF-8, and strict
        // makes an invalid byte sequence throw instead of being replaced.
        out = doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
        if (s.usageTruthV2) {
            // Splicing text instead of inserting a tree keeps the number literals. In short,
            // {"refreshIntervalMin":5} loses its brace, gains a comma, the key and the dumped
            // value, then a new brace. The comma is valid because doc always has members before
            // it, providers among them.
            out.pop_back();  // the closing brace; the sidecar is the last member
            out += ",\"usageTruthV2\":";
            out += s.usageTruthV2->dump();
            out.push_back('}');
        }
    } catch (const json::exception& e) {
        return fail(StateFileError::Kind::invalidText, e.what());
    }
    return PersistedStateEncodeResult{std::move(out), std::nullopt};
}

}  // namespace corvane
