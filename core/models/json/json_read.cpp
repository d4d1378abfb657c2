/*
 * Checks JSON values and turns them into scalars, list positions and record fields, throwing
 * ReadError at the first mismatch. Enumeration and tag readers return an index into the caller's
 * list of names, so the order of that list is part of the contract. A RecordReader is first filled
 * with fields through chained calls; its read then hands the values it finds to the matching
 * callbacks. While an error climbs out of nested records, each record puts its own key at the
 * front of the path.
 */
#include "core/models/json/json_read.h"

#include <algorithm>

namespace corvane_json {

// There is no default case, so a compiler that checks enum coverage can point out a new kind
// without a text. The last return serves values outside the enumeration.
const char* to_string(JsonErrorKind kind) {
    switch (kind) {
        case JsonErrorKind::Syntax: return "syntax";
        case JsonErrorKind::MissingKey: return "missing key";
        case JsonErrorKind::UnknownKey: return "unknown key";
        case JsonErrorKind::UnknownVariant: return "unknown variant";
        case JsonErrorKind::WrongKind: return "wrong kind";
        case JsonErrorKind::BadValue: return "bad value";
        case JsonErrorKind::WrongLength: return "wrong length";
        case JsonErrorKind::DateFailure: return "date failure";
        case JsonErrorKind::ConversionFailure: return "conversion failure";
        case JsonErrorKind::InvalidFloat: return "invalid float";
        case JsonErrorKind::InvalidText: return "invalid text";
    }
    return "unknown";
}

std::string JsonError::describe() const {
    std::string out = message;
    if (!path.empty()) {
        out += " (at ";
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (i) out += '.';
            out += path[i];
        }
        out += ')';
    }
    if (line != 0) out += " at line " + std::to_string(line) + ", column " + std::to_string(column);
    return out;
}

// Path and position count as well, so the same fault in two places compares unequal.
bool operator==(const JsonError& a, const JsonError& b) {
    return a.kind == b.kind && a.message == b.message && a.line == b.line && a.column == b.column && a.path == b.path;
}

const char* kind_name(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "boolean";
        case json::value_t::number_unsigned: return "unsigned integer";
        case json::value_t::number_integer: return "signed integer";
        case json::value_t::number_float: return "float";
        case json::value_t::string: return "string";
        case json::value_t::array: return "array";
        case json::value_t::object: return "object";
        default: return "non-JSON value";
    }
}

// Never returns; read_enum relies on that by ending with this call instead of a return.
void throw_wrong_kind(const json& value, std::string_view expected) {
    throw ReadError(JsonErrorKind::WrongKind,
                    "expected " + std::string(expected) + ", found " + kind_name(value));
}

namespace detail {

void throw_out_of_range(const json& value, const char* width) {
    throw ReadError(JsonErrorKind::BadValue, "integer " + value.dump() + " is out of range for " + width);
}

// The innermost handler runs first, so inserting at the front yields outermost-first order:
// "name", then "0", then "providers" ends as providers, 0, name. The error is changed in place,
// which is why callers catch by reference and rethrow with a bare throw.
void prepend_path(ReadError& error, std::string segment) {
    auto& path = error.error().path;
    path.insert(path.begin(), std::move(segment));
}

}  // namespace detail

std::string read_string(const json& value) {
    if (!value.is_string()) throw_wrong_kind(value, "string");
    return value.get<std::string>();
}

bool read_bool(const json& value) {
    if (!value.is_boolean()) throw_wrong_kind(value, "boolean");
    return value.get<bool>();
}

// Integers are accepted too; beyond 2^53 in magnitude they may be rounded to the nearest double.
double read_double(const json& value) {
    if (!value.is_number()) throw_wrong_kind(value, "number");
    return value.get<double>();
}

// Takes offsets with or without a colon. A failed parse is rethrown as ReadError so that enclosing
// records can add their keys to its path.
Instant read_date(const json& value) {
    if (!value.is_string()) throw_wrong_kind(value, "date-time string");
    auto parsed = parse_rfc3339_lenient(value.get_ref<const std::string&>());
    if (!parsed) throw ReadError(parsed.error());
    return *parsed;
}

// Unlike read_date, this refuses an offset without its colon, such as +0200.
Instant read_wire_date(const json& value) {
    if (!value.is_string()) throw_wrong_kind(value, "date-time string");
    auto parsed = parse_wire_date(value.get_ref<const std::string&>());
    if (!parsed) throw ReadError(parsed.error());
    return *parsed;
}

namespace {

// Returns the position of the first equal name. With CatchAll::LastVariant an unlisted name gives
// the last position: "x" against {"a", "b", "other"} yields 2, so the fallback must stay last in
// the list. An empty list has no fallback and throws.
std::size_t match_name(std::string_view name, std::string_view enumName, std::span<const std::string_view> names,
                       CatchAll catchAll) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    if (catchAll == CatchAll::LastVariant && !names.empty()) return names.size() - 1;
    throw ReadError(JsonErrorKind::UnknownVariant,
                    "unknown variant \"" + std::string(name) + "\" of " + std::string(enumName));
}

}  // namespace

// Accepts "name" and, if acceptObjectForm is set, {"name": null}; emptyObjectAsNull also admits
// {"name": {}}.
std::size_t read_enum(const json& value, std::string_view enumName, std::span<const std::string_view> names,
                      const EnumOptions& options) {
    if (value.is_string()) return match_name(value.get_ref<const std::string&>(), enumName, names, options.catchAll);
    if (value.is_object() && options.acceptObjectForm) {
        if (value.size() != 1)
            throw ReadError(JsonErrorKind::BadValue,
                            std::string(enumName) + " given as an object with " + std::to_string(value.size()) +
                                " keys, expected one");
        auto it = value.begin();
        const bool emptyBody = options.emptyObjectAsNull && it.value().is_object() && it.value().empty();
        // The body is checked before the name, so a wrong body is reported even when the name is
        // unlisted too.
        if (!it.value().is_null() && !emptyBody) throw_wrong_kind(it.value(), "null");
        return match_name(it.key(), enumName, names, options.catchAll);
    }
    throw_wrong_kind(value, "string");
}

// Finds only which variant is meant; the body is left to a separate reader. An object holds the
// tag under kTagKey, an array as its first element. An empty array counts as a missing key.
std::size_t read_tag(const json& value, std::string_view enumName, std::span<const std::string_view> variants) {
    const json* tag = nullptr;
    if (value.is_object()) {
        auto it = value.find(kTagKey);
        if (it != value.end()) tag = &*it;
    } else if (value.is_array()) {
        if (!value.empty()) tag = &value.front();
    } else {
        throw_wrong_kind(value, "object");
    }
    if (!tag) {
        throw ReadError(JsonErrorKind::MissingKey,
                        "missing key \"" + std::string(kTagKey) + "\" in " + std::string(enumName));
    }
    try {
        if (!tag->is_string()) throw_wrong_kind(*tag, "string");
        // No catch-all here: an unlisted tag always fails, whatever the enumeration readers allow.
        return match_name(tag->get_ref<const std::string&>(), enumName, variants, CatchAll::None);
    } catch (ReadError& e) {
        detail::prepend_path(e, std::string(kTagKey));
        throw;
    }
}

RecordReader::RecordReader(std::string recordName, UnknownKeys unknownKeys, ArrayForm arrayForm)
    : recordName_(std::move(recordName)), unknownKeys_(unknownKeys), arrayForm_(arrayForm) {}

// In array form the tag occupies element 0, so fields start at element 1. Unknown keys are ignored
// because the tag key shares the object with the fields and would otherwise be refused as
// undeclared.
RecordReader RecordReader::variant_body(std::string variantName, ArrayForm arrayForm) {
    RecordReader reader(std::move(variantName), UnknownKeys::Ignore, arrayForm);
    reader.arrayOffset_ = 1;
    return reader;
}

// The order of these calls matters for the array form, where fields are matched by position.
RecordReader& RecordReader::add(std::string_view key, Presence presence, FieldReader read) {
    fields_.push_back(Field{std::string(key), presence, std::move(read)});
    return *this;
}

RecordReader& RecordReader::required(std::string_view key, FieldReader read) {
    return add(key, Presence::Required, std::move(read));
}
RecordReader& RecordReader::optional(std::string_view key, FieldReader read) {
    return add(key, Presence::Optional, std::move(read));
}
RecordReader& RecordReader::defaulted(std::string_view key, FieldReader read) {
    return add(key, Presence::Defaulted, std::move(read));
}
RecordReader& RecordReader::defaulted_nullable(std::string_view key, FieldReader read) {
    return add(key, Presence::DefaultedNullable, std::move(read));
}

// A null for an Optional or DefaultedNullable field skips the callback, so whatever it would have
// set stays as it was. For Required and Defaulted fields the null reaches the callback, which
// decides.
void RecordReader::read_field(const Field& field, const json& value) const {
    if (value.is_null() && (field.presence == Presence::Optional || field.presence == Presence::DefaultedNullable))
        return;
    try {
        field.read(value);
    } catch (ReadError& e) {
        detail::prepend_path(e, field.key);
        throw;
    }
}

// In object form, callbacks run in the order of the object's keys, not of declaration, so they
// must not depend on one another. A throw partway leaves the effects of earlier callbacks in
// place.
void RecordReader::read(const json& value) const {
    if (value.is_object()) {
        std::vector<bool> seen(fields_.size(), false);
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            auto field = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.key == key; });
            if (field == fields_.end()) {
                if (unknownKeys_ == UnknownKeys::Reject)
                    throw ReadError(JsonErrorKind::UnknownKey, "unknown key \"" + key + "\" in " + recordName_);
                continue;
            }
            seen[static_cast<std::size_t>(field - fields_.begin())] = true;
            read_field(*field, it.value());
        }
        // Runs after the values are read, so a bad value is reported ahead of a missing key.
        // Absent fields of the other presences pass without a callback.
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (!seen[i] && fields_[i].presence == Presence::Required)
                throw ReadError(JsonErrorKind::MissingKey,
                                "missing key \"" + fields_[i].key + "\" in " + recordName_);
        }
        return;
    }
    if (value.is_array() && arrayForm_ == ArrayForm::Accept) {
        // Trailing defaulted fields may be left off; every other position is needed.
        std::size_t minimum = fields_.size();
        // Stops at the last field that isn't defaulted. Optional counts as needed here: Required,
        // Defaulted, Optional, Defaulted gives a minimum of 3, so 3 or 4 values are accepted.
        while (minimum > 0 && (fields_[minimum - 1].presence == Presence::Defaulted ||
                               fields_[minimum - 1].presence == Presence::DefaultedNullable))
            --minimum;
        // The min keeps the unsigned subtraction from wrapping: an empty array with offset 1 gives
        // 0. Three elements with offset 1 give 2 values.
        const std::size_t given = value.size() - std::min(value.size(), arrayOffset_);
        if (given < minimum || given > fields_.size()) {
            std::string expected = minimum == fields_.size()
                                       ? std::to_string(minimum)
                                       : std::to_string(minimum) + " to " + std::to_string(fields_.size());
            throw ReadError(JsonErrorKind::WrongLength, recordName_ + " given as an array of " + std::to_string(given) +
                                                            " values, expected " + expected);
        }
        // Errors carry the field's key in their path here too, not the array index.
        for (std::size_t i = 0; i < given; ++i) read_field(fields_[i], value[arrayOffset_ + i]);
        return;
    }
    throw_wrong_kind(value, "object");
}

}  // namespace corvane_json
