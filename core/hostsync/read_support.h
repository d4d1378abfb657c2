#pragma once
// Reading helpers shared by the desktop-state records. Every failure throws
// corvane_json::ReadError with one plain message in the wording the state
// readers promise ("missing field `id`", "invalid type: null, expected a
// boolean", "invalid value: integer `256`, expected u8", ...).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_error.h"

namespace corvane_hostsync::detail {

using json = nlohmann::json;
using Instant = corvane_json::Instant;

// "null", "boolean `true`", "integer `5`", "floating point `2.0`", "string \"x\"", "sequence", "map".
std::string found_text(const json& value);

[[noreturn]] void fail_type(const json& value, std::string_view expected);
[[noreturn]] void fail_value(const json& value, std::string_view expected);
[[noreturn]] void fail_missing(std::string_view key);
[[noreturn]] void fail_unknown_variant(std::string_view text, std::span<const std::string_view> names);

std::string read_text(const json& value);
bool read_boolean(const json& value);
double read_real(const json& value);
std::int64_t read_i64(const json& value);
std::uint8_t read_u8(const json& value);
// Strict RFC 3339 with an offset, as the wire date text is read.
Instant read_wire_date(const json& value);
// The relaxed reading (numeric offset without its colon too).
Instant read_general_date(const json& value);

// A unit enumeration: the exact name as a string, or {"name": null}. Returns the index.
std::size_t read_enumeration(const json& value, std::span<const std::string_view> names);

// Object form (keys in ascending byte order, unknown keys dropped unread, the
// first failing value ends the read, then the first missing required key in
// declaration order) and positional array form of one record.
class RecordFields {
public:
    using Reader = std::function<void(const json&)>;
    explicit RecordFields(std::string_view name) : name_(name) {}

    // Absent fails with "missing field"; null goes to the reader.
    RecordFields& required(std::string_view key, Reader read);
    // Absent and null both leave the caller's empty value.
    RecordFields& optional(std::string_view key, Reader read);
    // Absent leaves the caller's default; null goes to the reader.
    RecordFields& defaulted(std::string_view key, Reader read);

    // exactLength: the array form must hold exactly one element per field.
    void read(const json& value, bool exactLength = false) const;

private:
    enum class Presence { Required, Optional, Defaulted };
    struct Field {
        std::string_view key;
        Presence presence;
        Reader read;
    };
    void read_one(const Field& field, const json& value) const;

    std::string_view name_;
    std::vector<Field> fields_;
};

}  // namespace corvane_hostsync::detail
