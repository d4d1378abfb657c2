#pragma once
// Compact JSON writers (no white space at all).
//
//  write_json_tree(json)            a value tree; object keys come out in ascending
//                                   byte order (the tree keeps them so).
//  write_compact_json(ordered_json) a record built in declaration order; keys come
//                                   out in insertion order.
//  CompactWriter                    a streaming writer for record writers that want
//                                   no tree at all; it also embeds trees (sidecars).
//
// All of them: strings escaped by append_json_string, integers in decimal, doubles
// by double_text (shortest round-trip; NaN and infinities become null). Content
// identifiers are never computed over this output; see canonical_json.h.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/json/json_dates.h"

namespace corvane_json {

std::string write_json_tree(const nlohmann::json& value);
std::string write_compact_json(const nlohmann::ordered_json& value);

// Appends the general value text of a tree to out.
void append_json_value(std::string& out, const nlohmann::json& value);
void append_json_value(std::string& out, const nlohmann::ordered_json& value);

// How an optional member without a value is written.
enum class WhenAbsent { Omit, Null };

// Date text forms a member can take.
enum class DateForm {
    Rfc3339,  // usage-truth / mobile records: 0, 3, 6 or 9 fraction digits
    Wire,     // desktop-state records: whole seconds
};

class CompactWriter {
public:
    CompactWriter() { out_.reserve(128); }

    CompactWriter& begin_object();
    CompactWriter& end_object();
    CompactWriter& begin_array();
    CompactWriter& end_array();
    // Starts a member of the open object; the next value written is its value.
    CompactWriter& key(std::string_view name);

    CompactWriter& null();
    CompactWriter& value(bool v);
    CompactWriter& value(std::string_view v);
    CompactWriter& value(const char* v) { return value(std::string_view(v)); }
    CompactWriter& value(const std::string& v) { return value(std::string_view(v)); }
    CompactWriter& value(double v);  // null when not finite
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    CompactWriter& value(T v) {
        if constexpr (std::is_signed_v<T>) {
            return integer(static_cast<std::int64_t>(v));
        } else {
            return unsigned_integer(static_cast<std::uint64_t>(v));
        }
    }
    CompactWriter& value(const nlohmann::json& tree);
    CompactWriter& value(const nlohmann::ordered_json& tree);
    CompactWriter& date(Instant instant, DateForm form = DateForm::Rfc3339);

    // Member shorthands: key then value.
    template <class T>
    CompactWriter& member(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }
    CompactWriter& member_date(std::string_view name, Instant instant, DateForm form = DateForm::Rfc3339) {
        key(name);
        return date(instant, form);
    }
    template <class T>
    CompactWriter& member(std::string_view name, const std::optional<T>& v, WhenAbsent absent) {
        if (v) return member(name, *v);
        if (absent == WhenAbsent::Null) {
            key(name);
            return null();
        }
        return *this;
    }
    CompactWriter& member_date(std::string_view name, const std::optional<Instant>& v, WhenAbsent absent,
                               DateForm form = DateForm::Rfc3339) {
        if (v) return member_date(name, *v, form);
        if (absent == WhenAbsent::Null) {
            key(name);
            return null();
        }
        return *this;
    }

    const std::string& text() const { return out_; }
    // The finished text; the writer is empty afterwards.
    std::string take();

private:
    CompactWriter& integer(std::int64_t v);
    CompactWriter& unsigned_integer(std::uint64_t v);
    void before_value();

    std::string out_;
    // One flag per open container: has a member/element been written yet.
    std::vector<bool> hasItem_;
    bool afterKey_ = false;
};

}  // namespace corvane_json
