/*
 * Checks JSON values and whole records against what a reader expects, and throws ReadError on the
 * first fault. A Record is given its fields through required and optional; read then matches the
 * value's members to them and hands each one to its field's callback. Since read returns nothing,
 * data leaves a record only through those callbacks. As an error travels up, each level adds its
 * own key in front of the path, so a fault in a nested record ends with the path from the outside
 * in.
 */
#include "core/models/mobile/mobile_read.h"

#include <algorithm>

namespace corvane_models::mobile_snapshot_v3::reading {

using corvane_json::JsonErrorKind;
using corvane_json::ReadError;

std::string found_text(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "unit value";
        case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case json::value_t::number_unsigned:
        case json::value_t::number_integer: return "integer `" + value.dump() + "`";
        case json::value_t::number_float: return "floating point `" + value.dump() + "`";
        // The replace handler matters because dump throws its own exception on invalid UTF-8 by
        // default, which would take the place of the ReadError being built. The dump also adds the
        // quotes and escapes.
        case json::value_t::string: return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        default: return "value";
    }
}

void invalid_type(const json& value, std::string_view wanted) {
    throw ReadError(JsonErrorKind::WrongKind, "invalid type: " + found_text(value) + ", expected " + std::string(wanted));
}

// With three or more names the result is a comma list after "one of "; an empty list gives that
// lead-in alone.
std::string expected_list(std::span<const std::string_view> names) {
    auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
    if (names.size() == 1) return quoted(names[0]);
    if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += quoted(names[i]);
    }
    return out;
}

namespace detail {
void integer_out_of_range(const json& value, std::string_view width) {
    throw ReadError(JsonErrorKind::BadValue,
                    "invalid value: integer `" + value.dump() + "`, expected " + std::string(width));
}
}  // namespace detail

std::string read_string(const json& value) {
    if (!value.is_string()) invalid_type(value, "a string");
    return value.get<std::string>();
}

// Two different faults: a value that is not a string is a kind error raised here, while text that
// does not parse carries the date parser's own error onward.
Instant read_timestamp(const json& value) {
    if (!value.is_string()) invalid_type(value, "an RFC 3339 formatted date and time string");
    auto parsed = corvane_json::parse_rfc3339_lenient(value.get_ref<const std::string&>());
    if (!parsed) throw ReadError(parsed.error());
    return *parsed;
}

namespace {

// The result is a position in names, so it has meaning only against the same list in the same
// order. Matching is exact, including case.
std::size_t variant_index(std::string_view text, std::span<const std::string_view> names) {
    const auto it = std::find(names.begin(), names.end(), text);
    if (it == names.end())
        throw ReadError(JsonErrorKind::UnknownVariant,
                        "unknown variant `" + std::string(text) + "`, expected " + expected_list(names));
    return static_cast<std::size_t>(it - names.begin());
}

}  // namespace

// With the names "active", "neverFetched", "stale", both "stale" and {"stale": null} give 2. In
// the object form the key is checked before its value, so an unknown variant is reported even when
// the value is wrong too. An empty object fails as a map with 0 entries.
std::size_t read_enum(const json& value, std::string_view enumName, std::span<const std::string_view> names) {
    if (value.is_string()) return variant_index(value.get_ref<const std::string&>(), names);
    if (value.is_object()) {
        if (value.size() != 1)
            throw ReadError(JsonErrorKind::BadValue, "invalid value: map with " + std::to_string(value.size()) +
                                                         " entries, expected enum " + std::string(enumName));
        const std::size_t index = variant_index(value.begin().key(), names);
        if (!value.begin().value().is_null()) invalid_type(value.begin().value(), "unit variant");
        return index;
    }
    invalid_type(value, "enum " + std::string(enumName));
}

// Only looks at the tag and leaves the value whole, so the same value can then go to a
// variant_body record, which skips the tag. An object without the tag and an empty array both
// leave the pointer null and give the same missing-field error.
std::size_t read_tag(const json& value, std::string_view enumName, std::span<const std::string_view> variants) {
    const json* tag = nullptr;
    if (value.is_object()) {
        const auto it = value.find(corvane_json::kTagKey);
        if (it != value.end()) tag = &*it;
    } else if (value.is_array()) {
        if (!value.empty()) tag = &value.front();
    } else {
        invalid_type(value, "internally tagged enum " + std::string(enumName));
    }
    if (!tag) throw ReadError(JsonErrorKind::MissingKey, "missing field `state`");
    // Faults in the tag's own value get "state" in their path; the missing-tag error above is
    // thrown outside this block and does not.
    try {
        if (!tag->is_string()) invalid_type(*tag, "variant identifier");
        return variant_index(tag->get_ref<const std::string&>(), variants);
    } catch (ReadError& e) {
        corvane_json::detail::prepend_path(e, "state");
        throw;
    }
}

// The order of the required and optional calls is the declaration order: it fixes the positions in
// the array form and the key list in messages. Keys must be distinct, because an object member is
// matched to the first field with its key.
Record& Record::required(std::string_view key, FieldReader read) {
    fields_.push_back(Field{std::string(key), true, std::move(read)});
    return *this;
}

Record& Record::optional(std::string_view key, FieldReader read) {
    fields_.push_back(Field{std::string(key), false, std::move(read)});
    return *this;
}

void Record::read_field(const Field& field, const json& value) const {
    // An optional null never reaches the callback, so whatever the callback would set keeps its
    // earlier value. A null in a required field does go to the callback, which decides.
    if (!field.required && value.is_null()) return;
    try {
        field.read(value);
    } catch (ReadError& e) {
        corvane_json::detail::prepend_path(e, field.key);
        throw;
    }
}

void Record::read(const json& value, std::string_view wanted) const {
    if (value.is_object()) {
        std::vector<bool> seen(fields_.size(), false);
        // Members come in the object's key order, not in declaration order. A bad value or
        // undeclared key is therefore reported before a missing field, which is looked for only
        // after this loop.
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            const auto field = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.key == key; });
            if (field == fields_.end()) {
                if (body_) continue;
                std::vector<std::string_view> keys;
                for (const auto& f : fields_) keys.push_back(f.key);
                throw ReadError(JsonErrorKind::UnknownKey, "unknown field `" + key + "`, expected " + expected_list(keys));
            }
            // Marked by presence, whatever the value is, so a required key holding null does not
            // count as missing.
            seen[static_cast<std::size_t>(field - fields_.begin())] = true;
            read_field(*field, it.value());
        }
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (!seen[i] && fields_[i].required)
                throw ReadError(JsonErrorKind::MissingKey, "missing field `" + fields_[i].key + "`");
        return;
    }
    if (value.is_array()) {
        // Every position is needed; null stands for an absent optional value.
        const std::size_t offset = body_ ? 1 : 0;
        // The min keeps the unsigned subtraction from wrapping: an empty array in a variant body
        // gives 0 - 0 = 0, not a huge count. An array of 4 there gives 3 values, the tag left out.
        const std::size_t given = value.size() - std::min(value.size(), offset);
        if (given < fields_.size())
            throw ReadError(JsonErrorKind::WrongLength, "invalid length " + std::to_string(given) + ", expected " +
                                                            std::string(wanted) + " with " +
                                                            std::to_string(fields_.size()) + " elements");
        if (given > fields_.size())
            throw ReadError(JsonErrorKind::WrongLength,
                            "invalid length " + std::to_string(given) + ", expected fewer elements in array");
        // The two length checks make given equal to the field count, so each index is in range; a
        // body with 3 fields reads elements 1 to 3.
        for (std::size_t i = 0; i < fields_.size(); ++i) read_field(fields_[i], value[offset + i]);
        return;
    }
    invalid_type(value, wanted);
}

}  // namespace corvane_models::mobile_snapshot_v3::reading
