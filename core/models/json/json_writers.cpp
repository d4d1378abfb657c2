/*
 * Writes JSON without white space, either by walking a finished tree recursively or by streaming
 * calls that append to one buffer. The streaming side places commas from a stack of flags, one for
 * each open container, plus a flag for a key still waiting for its value. The caller must close
 * containers in the order they nest and give each object value its key first. Both ways share the
 * same token writers, so equal values get equal text.
 */
#include "core/models/json/json_writers.h"

#include "core/models/json/json_text.h"

namespace corvane_json {
namespace {

// One body serves both tree types; member order is simply the iteration order of the object type
// passed in.
template <class BasicJson>
void append_value(std::string& out, const BasicJson& value) {
    using nlohmann::detail::value_t;
    switch (value.type()) {
        case value_t::null:
        case value_t::discarded: out.append("null"); return;
        case value_t::boolean: out.append(value.template get<bool>() ? "true" : "false"); return;
        case value_t::number_integer: append_integer(out, value.template get<std::int64_t>()); return;
        // Kept apart from the signed case because values above the int64 maximum, such as
        // 18446744073709551615, would not survive the conversion.
        case value_t::number_unsigned: append_integer(out, value.template get<std::uint64_t>()); return;
        case value_t::number_float: append_double(out, value.template get<double>()); return;
        case value_t::string: append_json_string(out, value.template get_ref<const std::string&>()); return;
        case value_t::binary: out.append("null"); return;  // never produced by the parser
        case value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                append_value(out, element);
            }
            out.push_back(']');
            return;
        }
        case value_t::object: {
            out.push_back('{');
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                // The comma goes before every item but the first, so an empty container needs no
                // special case.
                if (!first) out.push_back(',');
                first = false;
                append_json_string(out, it.key());
                out.push_back(':');
                append_value(out, it.value());
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

void append_json_value(std::string& out, const nlohmann::json& value) { append_value(out, value); }
void append_json_value(std::string& out, const nlohmann::ordered_json& value) { append_value(out, value); }

std::string write_json_tree(const nlohmann::json& value) {
    std::string out;
    out.reserve(128);
    append_value(out, value);
    return out;
}

std::string write_compact_json(const nlohmann::ordered_json& value) {
    std::string out;
    out.reserve(128);
    append_value(out, value);
    return out;
}

// Runs before each key, value or opening bracket. For {"a":1,"b":2}, key a finds the flag false
// and sets it, value 1 only clears afterKey_, and key b finds the flag true and writes the comma.
// At top level the stack is empty and no comma is written.
void CompactWriter::before_value() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItem_.empty()) {
        if (hasItem_.back()) out_.push_back(',');
        hasItem_.back() = true;
    }
}

CompactWriter& CompactWriter::begin_object() {
    // Must precede the push, so that the comma and flag belong to the enclosing container and not
    // to the new one.
    before_value();
    out_.push_back('{');
    hasItem_.push_back(false);
    return *this;
}

CompactWriter& CompactWriter::end_object() {
    out_.push_back('}');
    // Needs a matching begin call, as pop_back on an empty vector is undefined. The parent's flag
    // was set when this object opened, so its next sibling gets a comma.
    hasItem_.pop_back();
    return *this;
}

CompactWriter& CompactWriter::begin_array() {
    before_value();
    out_.push_back('[');
    hasItem_.push_back(false);
    return *this;
}

CompactWriter& CompactWriter::end_array() {
    out_.push_back(']');
    hasItem_.pop_back();
    return *this;
}

CompactWriter& CompactWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_.push_back(':');
    // Set after before_value(), which would otherwise take the key for a value and skip its comma.
    afterKey_ = true;
    return *this;
}

CompactWriter& CompactWriter::null() {
    before_value();
    out_.append("null");
    return *this;
}

CompactWriter& CompactWriter::value(bool v) {
    before_value();
    out_.append(v ? "true" : "false");
    return *this;
}

CompactWriter& CompactWriter::value(std::string_view v) {
    before_value();
    append_json_string(out_, v);
    return *this;
}

CompactWriter& CompactWriter::value(double v) {
    before_value();
    append_double(out_, v);
    return *this;
}

CompactWriter& CompactWriter::integer(std::int64_t v) {
    before_value();
    append_integer(out_, v);
    return *this;
}

CompactWriter& CompactWriter::unsigned_integer(std::uint64_t v) {
    before_value();
    append_integer(out_, v);
    return *this;
}

CompactWriter& CompactWriter::value(const nlohmann::json& tree) {
    // The embedded tree counts as one item of the open container, however much it holds.
    before_value();
    append_value(out_, tree);
    return *this;
}

CompactWriter& CompactWriter::value(const nlohmann::ordered_json& tree) {
    before_value();
    append_value(out_, tree);
    return *this;
}

CompactWriter& CompactWriter::date(Instant instant, DateForm form) {
    // value() calls before_value() itself. A second call here would use up afterKey_ and put a
    // comma between the key and its date.
    return value(form == DateForm::Wire ? format_wire_date(instant) : format_rfc3339(instant));
}

std::string CompactWriter::take() {
    std::string result = std::move(out_);
    // A moved-from string has unspecified content, so it is cleared explicitly. Resetting the
    // other two fields keeps an unfinished document from affecting the commas of the next.
    out_.clear();
    hasItem_.clear();
    afterKey_ = false;
    return result;
}

}  // namespace corvane_json
