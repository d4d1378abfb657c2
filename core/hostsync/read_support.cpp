/*
 * Converts parsed JSON into typed C++ values and throws ReadError at the first thing that does not
 * fit. The scalar readers look at the stored JSON kind and pass mismatches to the fail functions,
 * which word them with found_text. RecordFields is a table of keys and callbacks: the caller
 * registers fields first, then read walks an object or array and hands each matched value to its
 * callback. The callbacks do the storing, and nothing is rolled back, so fields handled before a
 * throw keep their new values.
 */
#include "core/hostsync/read_support.h"

#include "core/models/json/json_text.h"

namespace corvane_hostsync::detail {

using corvane_json::JsonErrorKind;
using corvane_json::ReadError;

std::string found_text(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        // Non-negative numbers from parsed text are stored as unsigned, so reading them as 64-bit
        // unsigned keeps values above INT64_MAX intact.
        case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case json::value_t::number_float: return "floating point `" + corvane_json::double_text(value.get<double>()) + "`";
        case json::value_t::string: {
            std::string out = "string \"";
            for (char c : value.get_ref<const std::string&>()) {
                // Only the quote and the backslash are escaped, so a"b shows as "a\"b"; control
                // characters are copied as they are.
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            return out + "\"";
        }
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        default: return "value";
    }
}

// For a value of the wrong JSON kind. A value of the right kind but outside the allowed range goes
// to fail_value, which sets a different error kind.
void fail_type(const json& value, std::string_view expected) {
    throw ReadError(JsonErrorKind::WrongKind, "invalid type: " + found_text(value) + ", expected " + std::string(expected));
}

void fail_value(const json& value, std::string_view expected) {
    throw ReadError(JsonErrorKind::BadValue, "invalid value: " + found_text(value) + ", expected " + std::string(expected));
}

void fail_missing(std::string_view key) {
    throw ReadError(JsonErrorKind::MissingKey, "missing field `" + std::string(key) + "`");
}

void fail_unknown_variant(std::string_view text, std::span<const std::string_view> names) {
    std::string out = "unknown variant `" + std::string(text) + "`, expected ";
    // Two names are joined with "or"; other counts use the "one of" list, so a single name reads
    // "one of `a`".
    if (names.size() == 2) {
        out += "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    } else {
        out += "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) out += ", ";
            out += "`" + std::string(names[i]) + "`";
        }
    }
    throw ReadError(JsonErrorKind::UnknownVariant, out);
}

std::string read_text(const json& value) {
    if (!value.is_string()) fail_type(value, "a string");
    return value.get<std::string>();
}

bool read_boolean(const json& value) {
    if (!value.is_boolean()) fail_type(value, "a boolean");
    return value.get<bool>();
}

double read_real(const json& value) {
    // The unsigned test must come first because is_number_integer is also true for unsigned
    // values; 18446744073709551615 read as signed would turn into -1. Integers beyond 2^53 may be
    // rounded by the conversion to double.
    if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
    if (value.is_number_float()) return value.get<double>();
    fail_type(value, "f64");
}

std::int64_t read_i64(const json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // Compared while still unsigned, before the cast: 9223372036854775807 passes and
        // 9223372036854775808 fails as a bad value, not as a wrong type.
        if (v > static_cast<std::uint64_t>(INT64_MAX)) fail_value(value, "i64");
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Floating point ends here even when it is whole, so 2.0 is a wrong type and is not converted.
    fail_type(value, "i64");
}

std::uint8_t read_u8(const json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // Checked before narrowing; without it 256 would wrap to 0.
        if (v > 255) fail_value(value, "u8");
        return static_cast<std::uint8_t>(v);
    }
    if (value.is_number_integer()) fail_value(value, "u8");  // always negative here
    fail_type(value, "u8");
}

Instant read_wire_date(const json& value) {
    if (!value.is_string()) fail_type(value, "a string");
    auto parsed = corvane_json::parse_wire_date(value.get_ref<const std::string&>());
    // The parser's own message is passed on unchanged; only the error kind is added here.
    if (!parsed) throw ReadError(JsonErrorKind::DateFailure, parsed.error().message);
    return *parsed;
}

Instant read_general_date(const json& value) {
    if (!value.is_string()) fail_type(value, "an RFC 3339 formatted date and time string");
    auto parsed = corvane_json::parse_rfc3339_lenient(value.get_ref<const std::string&>());
    if (!parsed) throw ReadError(JsonErrorKind::DateFailure, parsed.error().message);
    return *parsed;
}

std::size_t read_enumeration(const json& value, std::span<const std::string_view> names) {
    // Points into value in both accepted forms, so no text is copied. The remaining branch throws,
    // so it is set by the time the loop reads it.
    const std::string* name = nullptr;
    if (value.is_string()) {
        name = &value.get_ref<const std::string&>();
    } else if (value.is_object()) {
        // Both an empty object and one with two keys fail here, before any name is looked at.
        if (value.size() != 1)
            throw ReadError(JsonErrorKind::BadValue, "invalid value: map, expected map with a single key");
        auto it = value.begin();
        // The payload is checked before the name, so {"bogus": 1} reports the integer and not the
        // unknown variant.
        if (!it.value().is_null()) fail_type(it.value(), "unit");
        name = &it.key();
    } else {
        fail_type(value, "string or map");
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == *name) return i;
    fail_unknown_variant(*name, names);
}

// The key is kept as a view, so its text must outlive this table. The order of registration is
// also the element order of the array form.
RecordFields& RecordFields::required(std::string_view key, Reader read) {
    fields_.push_back({key, Presence::Required, std::move(read)});
    return *this;
}
RecordFields& RecordFields::optional(std::string_view key, Reader read) {
    fields_.push_back({key, Presence::Optional, std::move(read)});
    return *this;
}
RecordFields& RecordFields::defaulted(std::string_view key, Reader read) {
    fields_.push_back({key, Presence::Defaulted, std::move(read)});
    return *this;
}

void RecordFields::read_one(const Field& field, const json& value) const {
    // Both forms of a record pass through here, so null means the same in an object as in an
    // array.
    if (value.is_null() && field.presence == Presence::Optional) return;
    field.read(value);
}

void RecordFields::read(const json& value, bool exactLength) const {
    const std::string description = "struct " + std::string(name_);
    if (value.is_object()) {
        std::vector<bool> seen(fields_.size(), false);
        for (auto it = value.begin(); it != value.end(); ++it) {
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                // The search stops at the first field with this key; a key that matches no field
                // falls through without a reader being called.
                if (fields_[i].key != it.key()) continue;
                seen[i] = true;
                read_one(fields_[i], it.value());
                break;
            }
        }
        // Runs after the values that are present, so a bad value is reported ahead of a missing
        // key.
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (!seen[i] && fields_[i].presence == Presence::Required) fail_missing(fields_[i].key);
        return;
    }
    if (value.is_array()) {
        const std::string withCount = description + " with " + std::to_string(fields_.size()) + " elements";
        // Only too few elements are caught here; too many are refused below whatever exactLength
        // says. Both checks run before any reader, so a refusal here leaves the caller's values
        // untouched.
        if (exactLength && value.size() < fields_.size())
            throw ReadError(JsonErrorKind::WrongLength,
                            "invalid length " + std::to_string(value.size()) + ", expected " + withCount);
        if (value.size() > fields_.size())
            throw ReadError(JsonErrorKind::WrongLength, "invalid length " + std::to_string(value.size()) +
                                                            ", expected fewer elements in array");
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (i < value.size()) {
                read_one(fields_[i], value[i]);
            } else if (fields_[i].presence == Presence::Required) {
                // The number reported is the position of the missing field, not the array's size.
                // With fields required, optional, required and one element, index 1 is skipped and
                // index 2 fails with "invalid length 2".
                throw ReadError(JsonErrorKind::WrongLength,
                                "invalid length " + std::to_string(i) + ", expected " + withCount);
            }
        }
        return;
    }
    fail_type(value, description);
}

}  // namespace corvane_hostsync::detail
