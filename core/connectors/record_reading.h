// Tolerant reading of provider JSON into typed records: exact member names,
// unknown members skipped, per-field rules that fall back instead of failing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/connectors/connector_error.h"

namespace corvane_connectors {

using Json = nlohmann::json;

inline constexpr int maxJsonDepth = 128;

// Parses a whole provider body into a tree through the core JSON intake
// (objects ordered by name, a repeated member keeps its last value). Not JSON, trailing text or nesting
// deeper than maxJsonDepth: ResponseParse with a message ending
// " at line L column C"; markup: html_body_error, unread.
ConnectorResult<Json> parse_provider_json(std::string_view body);

// --- single-field rules; nullptr means the member is absent ---
double read_number(const Json* v);
std::optional<double> read_optional_number(const Json* v);
std::int64_t read_integer(const Json* v);
std::optional<std::int64_t> read_optional_integer(const Json* v);
bool read_flag(const Json* v);
std::string read_text(const Json* v);
std::optional<std::string> read_optional_text(const Json* v);

// Whole-string decimal float; non-finite results count as unparsable.
std::optional<double> parse_float_text(std::string_view s);
// Optional sign and decimal digits, within the signed 64-bit range.
std::optional<std::int64_t> parse_integer_text(std::string_view s);
// Rounds halves away from zero and saturates; NaN gives 0.
std::int64_t saturating_round_to_int64(double v);
// Integers as digits, floats in shortest round-trip form (1.0, 0.25, 1e20).
std::string json_number_text(const Json& number);

// --- records ---
struct FieldSpec {
    std::string_view key;
    std::string_view altKey = {};  // a second accepted key, if any
    bool required = false;
};

// Matched member per field, in declaration order; nullptr where absent.
using FieldValues = std::vector<const Json*>;

// Object: by name (duplicate of a two-key field and missing required fields
// fail). Array: by position. Anything else: invalid type. The pointers refer
// into `value`.
ConnectorResult<FieldValues> read_record_fields(const Json& value, std::string_view recordName,
                                                std::span<const FieldSpec> fields);

// How a value looks in reader messages, e.g. "integer `5`", "string \"x\"".
std::string describe_json_value(const Json& v);

// Object or array read by `read`; absent when that fails or for other kinds.
template <class Read>
auto read_optional_record(const Json* v, Read&& read) -> std::optional<std::decay_t<decltype(read(*v).value())>> {
    if (!v || !(v->is_object() || v->is_array())) return std::nullopt;
    auto r = read(*v);
    if (!r) return std::nullopt;
    return std::move(r).value();
}

enum class ListElements { DropUnreadable, Strict };

// Array elements in order; any other value gives an empty list.
template <class Read>
auto read_record_list(const Json* v, Read&& read, ListElements mode)
    -> ConnectorResult<std::vector<std::decay_t<decltype(read(*v).value())>>> {
    using T = std::decay_t<decltype(read(*v).value())>;
    std::vector<T> out;
    if (!v || !v->is_array()) return out;
    for (const auto& element : *v) {
        auto r = read(element);
        if (r) {
            out.push_back(std::move(r).value());
        } else if (mode == ListElements::Strict) {
            return r.error();
        }
    }
    return out;
}

}  // namespace corvane_connectors
