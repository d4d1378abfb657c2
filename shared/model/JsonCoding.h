#pragma once
// Small helpers shared by the model's JSON readers and writers: typed decoding
// errors, ISO 8601 dates and lenient optional fields.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane {

// Millisecond precision keeps the distant past (year 1) representable.
using Date = std::chrono::sys_time<std::chrono::milliseconds>;

Date dateNow();
Date distantPast();  // 0001-01-01T00:00:00Z
Date dateFromSecondsSince1970(double seconds);
double secondsSince1970(Date date);

// "2026-01-05T12:00:00Z": UTC, whole seconds (fraction dropped).
std::string isoDateString(Date date);
// Accepts a fraction of a second and a Z or ±hh:mm zone.
std::optional<Date> parseIsoDate(const std::string& text);

class DecodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted };
    DecodingError(Kind kind, std::string path, const std::string& message);
    Kind kind() const { return kind_; }
    // Dotted path of the failing key, e.g. "windowStates.weekly.current".
    const std::string& path() const { return path_; }
    // The message without the path prefix.
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::string path_;
    std::string detail_;
};

namespace json_coding {

using nlohmann::json;

// Key present and not null.
bool has(const json& object, const char* key);
const json& require(const json& object, const char* key);
void requireObject(const json& value, const std::string& what);

std::string asString(const json& value, const char* key);
bool asBool(const json& value, const char* key);
double asDouble(const json& value, const char* key);
// Integers, or numbers without a fraction that fit into 64 bits.
std::int64_t asInt64(const json& value, const char* key);
Date asDate(const json& value, const char* key);

std::string requireString(const json& o, const char* key);
std::int64_t requireInt64(const json& o, const char* key);
Date requireDate(const json& o, const char* key);
bool requireBool(const json& o, const char* key);

std::optional<std::string> optString(const json& o, const char* key);
std::optional<double> optDouble(const json& o, const char* key);
std::optional<std::int64_t> optInt64(const json& o, const char* key);
std::optional<bool> optBool(const json& o, const char* key);
std::optional<Date> optDate(const json& o, const char* key);

template <typename T>
void putOpt(json& o, const char* key, const std::optional<T>& value) {
    if (value) o[key] = *value;
}
void putOptDate(json& o, const char* key, const std::optional<Date>& value);

// The case of `cases` whose raw value is `text`.
template <typename Cases, typename RawValue>
auto caseForRawValue(const Cases& cases, RawValue&& rawValue, const std::string& text)
    -> std::optional<std::decay_t<decltype(*std::begin(cases))>> {
    for (auto c : cases)
        if (rawValue(c) == text) return c;
    return std::nullopt;
}

[[noreturn]] void invalidRawValue(const char* typeName, const std::string& text);

// A string-coded enum; an unknown raw value is corrupted data.
template <typename FromRawValue>
auto decodeRawValue(const json& value, const char* typeName, FromRawValue&& fromRawValue)
    -> typename decltype(fromRawValue(std::string()))::value_type {
    auto text = asString(value, nullptr);
    if (auto c = fromRawValue(text)) return *c;
    invalidRawValue(typeName, text);
}

// Runs `body`, prefixing the path of any DecodingError it throws with `key`.
template <typename F>
auto nested(const std::string& key, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DecodingError& e) {
        std::string path = e.path().empty() ? key : key + "." + e.path();
        throw DecodingError(e.kind(), path, e.detail());
    }
}

// The elements of the array `list` (stored under `key`), each decoded with
// its index in the path of any error.
template <typename F>
auto decodeArray(const json& list, const std::string& key, F&& decode) -> std::vector<decltype(decode(list))> {
    if (!list.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected an array");
    std::vector<decltype(decode(list))> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(nested(key + "." + std::to_string(i), [&] { return decode(list[i]); }));
    return out;
}

}  // namespace json_coding

// Mixes one value into a running hash.
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace corvane
