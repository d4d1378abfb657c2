#pragma once
// Reading helpers of the mobile snapshot v3 records (used by mobile_json.cpp).
//
// The mobile records are strict: an undeclared key is refused with
// "unknown field `k`, expected one of `a`, `b`, ..." (all declared keys, in
// declaration order), an absent required key is "missing field `k`", a value
// of another kind is "invalid type: <found>, expected <wanted>". A record may
// also be given positionally, as a JSON array of exactly its values in
// declaration order. Everything throws corvane_json::ReadError with the
// matching JsonErrorKind; the failing key is prepended to JsonError::path.
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_error.h"
#include "core/models/json/json_read.h"

namespace corvane_models::mobile_snapshot_v3::reading {

using json = nlohmann::json;
using corvane_json::Instant;

// "unit value", "boolean `true`", "integer `-1`", "floating point `1.5`",
// "sequence", "map", "string \"abc\"".
std::string found_text(const json& value);

[[noreturn]] void invalid_type(const json& value, std::string_view wanted);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_list(std::span<const std::string_view> names);

std::string read_string(const json& value);
Instant read_timestamp(const json& value);

namespace detail {
[[noreturn]] void integer_out_of_range(const json& value, std::string_view width);
}

// u16 / u32 / u64: only JSON integers; a fraction or exponent is WrongKind,
// a negative or too large integer BadValue.
template <class T>
T read_unsigned(const json& value, std::string_view width) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::numeric_limits<T>::max()) detail::integer_out_of_range(value, width);
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) detail::integer_out_of_range(value, width);
    invalid_type(value, width);
}
inline std::uint16_t read_u16(const json& v) { return read_unsigned<std::uint16_t>(v, "u16"); }
inline std::uint32_t read_u32(const json& v) { return read_unsigned<std::uint32_t>(v, "u32"); }
inline std::uint64_t read_u64(const json& v) { return read_unsigned<std::uint64_t>(v, "u64"); }

template <class F>
auto read_list(const json& value, F&& element) -> std::vector<decltype(element(value))> {
    if (!value.is_array()) invalid_type(value, "a sequence");
    return corvane_json::detail::read_elements(value, std::forward<F>(element));
}

// A closed enumeration: the exact variant text, or the one-key form
// {"text": null}. Returns the index into names.
std::size_t read_enum(const json& value, std::string_view enumName, std::span<const std::string_view> names);

// The "state" tag of a tagged record (object member, or element 0 of the array
// form). Returns the index into variants.
std::size_t read_tag(const json& value, std::string_view enumName, std::span<const std::string_view> variants);

class Record {
public:
    using FieldReader = std::function<void(const json&)>;

    // A closed record: undeclared keys refused.
    static Record closed(std::string name) { return Record(std::move(name), false); }
    // The body of a tagged variant: undeclared keys (the tag among them) skipped;
    // in the array form the values follow the tag.
    static Record variant_body(std::string name) { return Record(std::move(name), true); }

    Record& required(std::string_view key, FieldReader read);
    Record& optional(std::string_view key, FieldReader read);

    // wanted: the text after "expected " when the value is neither an object
    // nor an array ("struct MobileQuotaWindowV3").
    void read(const json& value, std::string_view wanted) const;

private:
    Record(std::string name, bool body) : name_(std::move(name)), body_(body) {}
    struct Field {
        std::string key;
        bool required;
        FieldReader read;
    };
    void read_field(const Field& field, const json& value) const;

    std::string name_;
    bool body_;
    std::vector<Field> fields_;
};

}  // namespace corvane_models::mobile_snapshot_v3::reading
