#pragma once
// Reading records from a parsed value tree (parse_json_tree first, always).
//
// Every reader here throws ReadError on the first fault; wrap a whole document
// read in read_document() to get a Result. Nothing partial is ever returned.
//
// A record reader declares its fields in declaration order, then reads:
//
//     QuotaWindow w;
//     RecordReader r("QuotaWindow", UnknownKeys::Ignore);
//     r.required("stableWindowID", [&](const json& v) { w.stableWindowID = read_string(v); });
//     r.optional("durationSeconds", [&](const json& v) { w.durationSeconds = read_integer<std::uint64_t>(v); });
//     r.defaulted("spendRecords", [&](const json& v) { w.spend = read_list<Spend>(v, read_spend); });
//     r.read(value);
//
// Rules applied by read():
//  * An object's keys are visited in the tree's (ascending byte) order; a
//    declared key goes to its reader and a failure there ends the read; an
//    undeclared key is dropped unread (UnknownKeys::Ignore) or is an UnknownKey
//    failure (UnknownKeys::Reject). Then the first required key that was not met,
//    in declaration order, is a MissingKey failure. So a bad value always wins
//    over a missing key.
//  * optional: a missing key and null both mean absent (the reader is not called).
//    defaulted: a missing key keeps the caller's default; null goes to the
//    reader (and fails there as WrongKind) unless declared defaulted_nullable.
//    required: null goes to the reader, so it fails as WrongKind, not MissingKey.
//  * With ArrayForm::Accept a record may be a JSON array of its values by
//    position in declaration order: every position is needed (null = absent for
//    optional ones) except trailing defaulted fields; other lengths are WrongLength.
//  * Any other JSON kind is WrongKind.
// A reader that fails inside a field gets the key prepended to JsonError::path;
// the message itself is never rewritten (conversion texts travel unchanged).

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_error.h"

namespace corvane_json {

using json = nlohmann::json;

enum class UnknownKeys { Ignore, Reject };
enum class ArrayForm { Accept, Refuse };

// "null", "boolean", "unsigned integer", "signed integer", "float", "string", "array", "object".
const char* kind_name(const json& value);

[[noreturn]] void throw_wrong_kind(const json& value, std::string_view expected);

std::string read_string(const json& value);
bool read_bool(const json& value);
// Every number kind, integers converted.
double read_double(const json& value);
// Date fields of usage-truth / mobile records (parse_rfc3339_lenient).
Instant read_date(const json& value);
// Date fields of desktop-state records (parse_wire_date).
Instant read_wire_date(const json& value);

namespace detail {
[[noreturn]] void throw_out_of_range(const json& value, const char* width);
template <class T>
const char* width_name() {
    if constexpr (std::is_signed_v<T>) {
        return sizeof(T) == 8 ? "i64" : sizeof(T) == 4 ? "i32" : sizeof(T) == 2 ? "i16" : "i8";
    } else {
        return sizeof(T) == 8 ? "u64" : sizeof(T) == 4 ? "u32" : sizeof(T) == 2 ? "u16" : "u8";
    }
}
void prepend_path(ReadError& error, std::string segment);
}  // namespace detail

// Integer fields (u8, u16, u32, u64, i64, ...): only the two integer kinds are
// accepted. A float, even 60.0, is WrongKind; outside the width (a negative
// value for an unsigned type included) is BadValue.
template <std::integral T>
    requires(!std::same_as<T, bool>)
T read_integer(const json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            detail::throw_out_of_range(value, detail::width_name<T>());
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
                detail::throw_out_of_range(value, detail::width_name<T>());
        } else {
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                detail::throw_out_of_range(value, detail::width_name<T>());
        }
        return static_cast<T>(v);
    }
    throw_wrong_kind(value, "integer");
}

namespace detail {
// The elements of a value already known to be an array; a failing element ends
// the read with its index prepended to the path.
template <class F>
auto read_elements(const json& value, F&& element) -> std::vector<decltype(element(value))> {
    std::vector<decltype(element(value))> out;
    out.reserve(value.size());
    std::size_t index = 0;
    for (const auto& item : value) {
        try {
            out.push_back(element(item));
        } catch (ReadError& e) {
            detail::prepend_path(e, std::to_string(index));
            throw;
        }
        ++index;
    }
    return out;
}
}  // namespace detail

// A JSON array read element by element; the first failing element ends the read.
// Null or any other kind is WrongKind.
template <class F>
auto read_list(const json& value, F&& element) -> std::vector<decltype(element(value))> {
    if (!value.is_array()) throw_wrong_kind(value, "array");
    return detail::read_elements(value, std::forward<F>(element));
}

// A JSON object of free text keys, each value read by element, in key order.
template <class F>
auto read_map(const json& value, F&& element) -> std::map<std::string, decltype(element(value))> {
    if (!value.is_object()) throw_wrong_kind(value, "object");
    std::map<std::string, decltype(element(value))> out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        try {
            out.emplace(it.key(), element(it.value()));
        } catch (ReadError& e) {
            detail::prepend_path(e, it.key());
            throw;
        }
    }
    return out;
}

enum class CatchAll {
    None,         // an unlisted name is UnknownVariant
    LastVariant,  // every unlisted name (any case, empty text) reads as the last variant, `unknown`
};

struct EnumOptions {
    CatchAll catchAll = CatchAll::None;
    // Also accept the one-key object form {"name": null}.
    bool acceptObjectForm = true;
    // Inside a tagged variant's body the one-key object may hold {} as well as null.
    bool emptyObjectAsNull = false;
};

// A plain enumeration: the exact, case-sensitive variant name as a JSON string;
// returns its index in names. The object form {"name": null} reads the same;
// another value there is WrongKind, zero or several keys BadValue. Other kinds
// are WrongKind.
std::size_t read_enum(const json& value, std::string_view enumName, std::span<const std::string_view> names,
                      const EnumOptions& options = {});
inline std::size_t read_enum(const json& value, std::string_view enumName,
                             std::initializer_list<std::string_view> names, const EnumOptions& options = {}) {
    return read_enum(value, enumName, std::span<const std::string_view>(names.begin(), names.size()), options);
}

// The tag of a tagged variant: "state" of an object, or the first element of the
// array form. No "state" (or an empty array) is MissingKey, a non-string WrongKind,
// an unlisted or differently cased name UnknownVariant. Returns the index.
inline constexpr std::string_view kTagKey = "state";
std::size_t read_tag(const json& value, std::string_view enumName, std::span<const std::string_view> variants);
inline std::size_t read_tag(const json& value, std::string_view enumName,
                            std::initializer_list<std::string_view> variants) {
    return read_tag(value, enumName, std::span<const std::string_view>(variants.begin(), variants.size()));
}

class RecordReader {
public:
    using FieldReader = std::function<void(const json&)>;

    explicit RecordReader(std::string recordName, UnknownKeys unknownKeys = UnknownKeys::Ignore,
                          ArrayForm arrayForm = ArrayForm::Accept);

    // The body of a tagged variant (after read_tag): unknown keys are dropped, the
    // tag is skipped, and in the array form the fields follow the tag.
    static RecordReader variant_body(std::string variantName, ArrayForm arrayForm = ArrayForm::Accept);

    RecordReader& required(std::string_view key, FieldReader read);
    RecordReader& optional(std::string_view key, FieldReader read);
    RecordReader& defaulted(std::string_view key, FieldReader read);
    RecordReader& defaulted_nullable(std::string_view key, FieldReader read);

    void read(const json& value) const;

private:
    enum class Presence { Required, Optional, Defaulted, DefaultedNullable };
    struct Field {
        std::string key;
        Presence presence;
        FieldReader read;
    };
    RecordReader& add(std::string_view key, Presence presence, FieldReader read);
    void read_field(const Field& field, const json& value) const;

    std::string recordName_;
    UnknownKeys unknownKeys_;
    ArrayForm arrayForm_;
    std::size_t arrayOffset_ = 0;
    std::vector<Field> fields_;
};

}  // namespace corvane_json
