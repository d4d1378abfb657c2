/*
 * Reads and writes the usage model's limits, readings and records as JSON and hashes them for use
 * in hashed containers. The fromJson methods fill a default-built value field by field, and the
 * helpers they share throw DecodingError on input they cannot accept. Enum values travel as text
 * through rawValue and back through their own fromJson, which is more lenient than fromRawValue.
 * Each hash mixes fields that equality also compares, so equal values hash alike. The sample
 * records at the end are built once, on first use.
 */
#include "shared/model/UsageTypes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace corvane {

using namespace json_coding;
using nlohmann::json;

std::vector<UsageLimitKind> usage_limit_kind::allCases() { return {UsageLimitKind::messages, UsageLimitKind::tokens}; }

// Anything but tokens is written as "messages", so a further kind would need its own branch here.
std::string usage_limit_kind::rawValue(UsageLimitKind kind) {
    return kind == UsageLimitKind::tokens ? "tokens" : "messages";
}

std::string usage_limit_kind::label(UsageLimitKind kind) { return rawValue(kind); }

// Exact, case-sensitive match; the extra spellings that fromJson takes give nothing here.
std::optional<UsageLimitKind> usage_limit_kind::fromRawValue(const std::string& text) {
    if (text == "messages") return UsageLimitKind::messages;
    if (text == "tokens") return UsageLimitKind::tokens;
    return std::nullopt;
}

UsageLimitKind usage_limit_kind::fromJson(const json& value) {
    auto text = asString(value, nullptr);
    // The three texts merge into one kind, so a limit read with "sessions" is written back as
    // "messages".
    if (text == "messages" || text == "sessions" || text == "events") return UsageLimitKind::messages;
    if (text == "tokens") return UsageLimitKind::tokens;
    // The key is left empty because this reader is not told which field it reads;
    // UsageLimit::fromJson names it through nested.
    throw DecodingError(DecodingError::Kind::dataCorrupted, "", "Unknown UsageLimitKind: " + text);
}

std::vector<Confidence> confidence::allCases() {
    return {Confidence::official, Confidence::estimated, Confidence::imported};
}

std::string confidence::rawValue(Confidence value) {
    switch (value) {
        case Confidence::official: return "Official";
        case Confidence::imported: return "Imported";
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enum.
        case Confidence::estimated: break;
    }
    return "Estimated";
}

// Looks the text up through allCases and rawValue, so a new value must be added to both before it
// can be read back.
std::optional<Confidence> confidence::fromRawValue(const std::string& text) {
    return caseForRawValue(allCases(), rawValue, text);
}

Confidence confidence::fromJson(const json& value) {
    // An unknown text is not kept: once read it is estimated, and the next toJson writes
    // "Estimated".
    return fromRawValue(asString(value, nullptr)).value_or(Confidence::estimated);
}

std::string uuidString(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

QUuid uuidFromJson(const json& value, const char* key) {
    auto text = asString(value, key);
    // fromString also takes the 38-character form in braces and returns a null id for text it
    // cannot parse. The check below therefore needs both halves: the size refuses the braces,
    // isNull refuses malformed text.
    QUuid id = QUuid::fromString(QString::fromStdString(text));
    // Only the bare 36-character form is a valid stored identifier.
    if (text.size() != 36 || id.isNull())
        throw DecodingError(DecodingError::Kind::dataCorrupted, key ? key : "",
                            "Attempted to decode UUID from invalid UUID string.");
    return id;
}

std::size_t hashOf(const std::string& text) { return std::hash<std::string>{}(text); }
// 0.0 and -0.0 compare equal, so both must hash alike; either one is replaced by 0.0 first.
std::size_t hashOf(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }
std::size_t hashOf(std::int64_t value) { return std::hash<std::int64_t>{}(value); }
std::size_t hashOf(Date value) { return std::hash<std::int64_t>{}(value.time_since_epoch().count()); }

// --- UsageLimit

json UsageLimit::toJson() const {
    json o = json::object();
    o["kind"] = usage_limit_kind::rawValue(kind);
    o["limit"] = limit;
    o["windowHours"] = windowHours;
    putOpt(o, "note", note);
    return o;
}

UsageLimit UsageLimit::fromJson(const json& v) {
    requireObject(v, "UsageLimit");
    UsageLimit l;
    // The lenient reader is used here, so the older spellings load. The field itself is still
    // required.
    l.kind = nested("kind", [&] { return usage_limit_kind::fromJson(require(v, "kind")); });
    l.limit = requireInt64(v, "limit");
    l.windowHours = requireInt64(v, "windowHours");
    l.note = optString(v, "note");
    return l;
}

// Mixes the same fields that the defaulted equality compares. A field left out of equality must
// not be added here, or equal limits could hash differently.
std::size_t UsageLimit::hash() const {
    std::size_t h = 0;
    hashCombine(h, std::size_t(kind));
    hashCombine(h, hashOf(limit));
    hashCombine(h, hashOf(windowHours));
    hashCombine(h, hashOfOpt(note));
    return h;
}

// --- UsageState

UsageState::UsageState(const UsageState&) = default;
// noexcept lets a growing std::vector move its elements instead of copying them with all their
// strings.
UsageState::UsageState(UsageState&&) noexcept = default;
UsageState& UsageState::operator=(const UsageState&) = default;
UsageState& UsageState::operator=(UsageState&&) noexcept = default;
UsageState::~UsageState() = default;
bool UsageState::operator==(const UsageState&) const = default;

// The scope name comes last among the parameters but before the window key among the fields.
// Several parameters are optional strings, so arguments passed in field order can compile and land
// in the wrong fields. The initialiser list follows the field order, which is the order C++
// initialises in.
UsageState::UsageState(std::int64_t current_, Date lastReadAt_, Confidence confidence_,
                       std::optional<std::string> sourceNote_, std::optional<Date> resetAt_,
                       std::optional<double> directPercent_, std::optional<std::string> windowKey_,
                       std::optional<std::int64_t> limitWindowSeconds_,
                       std::optional<std::string> usageTruthStableWindowID_,
                       std::optional<std::string> scopeModelDisplayName_)
    : current(current_),
      lastReadAt(lastReadAt_),
      confidence(confidence_),
      sourceNote(std::move(sourceNote_)),
      resetAt(resetAt_),
      directPercent(directPercent_),
      scopeModelDisplayName(std::move(scopeModelDisplayName_)),
      windowKey(std::move(windowKey_)),
      limitWindowSeconds(limitWindowSeconds_),
      usageTruthStableWindowID(std::move(usageTruthStableWindowID_)) {}

double UsageState::percent(const UsageLimit& limit) const {
    // A direct figure wins over the count and is a fraction, not a percentage: 0.42 means 42 %,
    // and 1.3 is cut to 1. NaN is caught first because clamp would return it unchanged.
    if (directPercent) {
        double p = *directPercent;
        if (std::isnan(p)) return 0;
        return std::clamp(p, 0.0, 1.0);
    }
    // A zero or negative limit has no meaningful share, and zero would divide by zero below.
    // Otherwise 30 of 40 gives 0.75, and 50 of 40 is held at 1.
    if (limit.limit < 1) return 0;
    return std::min(double(current) / double(limit.limit), 1.0);
}

std::optional<double> UsageState::timeUntilReset(Date now) const {
    if (!resetAt) return std::nullopt;
    double diff = secondsSince1970(*resetAt) - secondsSince1970(now);
    // A reset time already past gives 0, which keeps it distinct from having no reset time at all.
    return diff < 0 ? 0.0 : diff;
}

json UsageState::toJson() const {
    json o = json::object();
    o["current"] = current;
    o["lastReadAt"] = isoDateString(lastReadAt);
    o["confidence"] = confidence::rawValue(confidence);
    putOpt(o, "sourceNote", sourceNote);
    putOptDate(o, "resetAt", resetAt);
    // JSON has no NaN or infinity, so such a figure is left out. After reloading, percent falls
    // back to current over limit.
    if (directPercent && std::isfinite(*directPercent)) o["directPercent"] = *directPercent;
    putOpt(o, "scopeModelDisplayName", scopeModelDisplayName);
    putOpt(o, "windowKey", windowKey);
    putOpt(o, "limitWindowSeconds", limitWindowSeconds);
    putOpt(o, "usageTruthStableWindowID", usageTruthStableWindowID);
    return o;
}

UsageState UsageState::fromJson(const json& v) {
    requireObject(v, "UsageState");
    UsageState s;
    s.current = requireInt64(v, "current");
    s.lastReadAt = requireDate(v, "lastReadAt");
    // The field must be present, though its text may be unknown: a missing confidence is an error,
    // an unrecognised one reads as estimated.
    s.confidence = nested("confidence", [&] { return confidence::fromJson(require(v, "confidence")); });
    s.sourceNote = optString(v, "sourceNote");
    s.resetAt = optDate(v, "resetAt");
    s.directPercent = optDouble(v, "directPercent");
    s.scopeModelDisplayName = optString(v, "scopeModelDisplayName");
    s.windowKey = optString(v, "windowKey");
    s.limitWindowSeconds = optInt64(v, "limitWindowSeconds");
    s.usageTruthStableWindowID = optString(v, "usageTruthStableWindowID");
    return s;
}

std::size_t UsageState::hash() const {
    std::size_t h = 0;
    hashCombine(h, hashOf(current));
    hashCombine(h, hashOf(lastReadAt));
    hashCombine(h, std::size_t(confidence));
    hashCombine(h, hashOfOpt(sourceNote));
    hashCombine(h, hashOfOpt(resetAt));
    // hashOfOpt turns an empty field into 0 and a present one into its hash times 31 plus 1, so an
    // empty field and a value hashing to 0 contribute 0 and 1.
    hashCombine(h, hashOfOpt(directPercent));
    hashCombine(h, hashOfOpt(scopeModelDisplayName));
    hashCombine(h, hashOfOpt(windowKey));
    hashCombine(h, hashOfOpt(limitWindowSeconds));
    hashCombine(h, hashOfOpt(usageTruthStableWindowID));
    return h;
}

// --- UsageRecord

json UsageRecord::toJson() const {
    json o = json::object();
    o["id"] = uuidString(id);
    o["provider"] = provider;
    o["model"] = model;
    o["timestamp"] = isoDateString(timestamp);
    o["inputTokens"] = inputTokens;
    o["outputTokens"] = outputTokens;
    // Left out when not finite, as for directPercent; the record then reloads with no cost rather
    // than a cost of zero.
    if (costUSD && std::isfinite(*costUSD)) o["costUSD"] = *costUSD;
    o["confidence"] = confidence::rawValue(confidence);
    return o;
}

UsageRecord UsageRecord::fromJson(const json& v) {
    requireObject(v, "UsageRecord");
    UsageRecord r;
    r.id = uuidFromJson(require(v, "id"), "id");
    r.provider = requireString(v, "provider");
    r.model = requireString(v, "model");
    r.timestamp = requireDate(v, "timestamp");
    r.inputTokens = requireInt64(v, "inputTokens");
    r.outputTokens = requireInt64(v, "outputTokens");
    r.costUSD = optDouble(v, "costUSD");
    r.confidence = nested("confidence", [&] { return confidence::fromJson(require(v, "confidence")); });
    return r;
}

std::size_t UsageRecord::hash() const {
    // Starts from the id's hash instead of 0. The remaining fields are still mixed in because
    // equality compares them too, not the id alone.
    std::size_t h = qHash(id);
    hashCombine(h, hashOf(provider));
    hashCombine(h, hashOf(model));
    hashCombine(h, hashOf(timestamp));
    hashCombine(h, hashOf(inputTokens));
    hashCombine(h, hashOf(outputTokens));
    hashCombine(h, hashOfOpt(costUSD));
    hashCombine(h, std::size_t(confidence));
    return h;
}

// The static is filled on the first call and the same vector is returned afterwards, so the random
// ids stay stable within a run but differ between runs. The timestamps lie 2, 5 and 9 hours before
// that first call and do not move with the clock.
const std::vector<UsageRecord>& mock_data::records() {
    static const std::vector<UsageRecord> built = [] {
        Date now = dateNow();
        auto at = [&](int secondsAgo) { return now - std::chrono::seconds(secondsAgo); };
        return std::vector<UsageRecord>{
            {QUuid::createUuid(), "openai", "gpt-4.1", at(7200), 12000, 3400, 0.0563, Confidence::official},
            {QUuid::createUuid(), "anthropic", "claude-sonnet-4-6", at(18000), 48000, 17900, 0.4128,
             Confidence::official},
            {QUuid::createUuid(), "openrouter", "mistral-small", at(32400), 21000, 5200, 0.0091,
             Confidence::official},
        };
    }();
    return built;
}

// Records without a cost add nothing. The three samples give 0.0563 + 0.4128 + 0.0091 = 0.4782.
double mock_data::totalSpendUSD() {
    double total = 0;
    for (const auto& r : records())
        if (r.costUSD) total += *r.costUSD;
    return total;
}

}  // namespace corvane
